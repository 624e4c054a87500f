#pragma once
// Draws a list's entries as the style does, each the same given number of pixels high.
#include <QStyledItemDelegate>

namespace platform {

class ItemHeightDelegate : public QStyledItemDelegate {
 public:
  ItemHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

  int ItemHeight() const { return height_; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace platform
