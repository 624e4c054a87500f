#include "platform/list_box.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "platform/item_height_delegate.h"

namespace platform {

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void TListBox::SetItemHeight(int height) {
  setItemDelegate(new ItemHeightDelegate(height, this));
}

int TListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index) {
  settingByProgram_ = true;
  if (index >= 0 && index < count()) {
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    clearSelection();
    setCurrentRow(-1, QItemSelectionModel::Clear);
  }
  settingByProgram_ = false;
}

int TListBox::ItemAtPos(const QPoint& point) const {
  const QListWidgetItem* item = itemAt(point);
  return item == nullptr ? -1 : row(item);
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
  // Nothing under the pointer, or Ctrl held on the selected line, would clear the selection.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  if (event != nullptr && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<const QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton) return QItemSelectionModel::NoUpdate;
  }
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TListBox::selectionChanged(const QItemSelection& selected,
                                const QItemSelection& deselected) {
  QListWidget::selectionChanged(selected, deselected);
  if (!settingByProgram_ && !selected.isEmpty()) emit Click();
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
  if (event->button() == Qt::LeftButton) QListWidget::mousePressEvent(event);
}

}  // namespace platform
