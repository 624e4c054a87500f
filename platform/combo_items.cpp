#include "platform/combo_items.h"

#include <QStyledItemDelegate>

namespace platform {

namespace {

class FixedHeightItems : public QStyledItemDelegate {
 public:
  FixedHeightItems(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

}  // namespace

void SetItemHeight(QComboBox* combo, int height) {
  combo->setItemDelegate(new FixedHeightItems(height, combo));
}

}  // namespace platform
