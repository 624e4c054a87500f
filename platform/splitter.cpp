/*
 * Turns a mouse drag into a new fixed width for the neighbouring column. A press records the
 * pointer and both widths, each move computes the width afresh from that record, and a release
 * ends the drag.
 */
#include "platform/splitter.h"

#include <QLayout>
#include <QMouseEvent>
#include <algorithm>

namespace platform {

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SplitHCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QWidget* TSplitter::LeftColumn() const {
  const QLayout* row = parentWidget() != nullptr ? parentWidget()->layout() : nullptr;
  if (row == nullptr) return nullptr;
  const int at = row->indexOf(const_cast<TSplitter*>(this));
  // Covers -1 (not in the layout) and 0 (nothing to the left).
  if (at <= 0) return nullptr;
  return row->itemAt(at - 1)->widget();
}

QWidget* TSplitter::StretchColumn() const {
  const QLayout* row = parentWidget() != nullptr ? parentWidget()->layout() : nullptr;
  if (row == nullptr || row->count() == 0) return nullptr;
  return row->itemAt(row->count() - 1)->widget();
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  QWidget* left = LeftColumn();
  QWidget* rest = StretchColumn();
  if (event->button() != Qt::LeftButton || left == nullptr || rest == nullptr) return;
  dragging_ = true;
  // Global, because the splitter itself shifts as the column is resized.
  pressX_ = event->globalPosition().toPoint().x();
  startWidth_ = left->width();
  startSlack_ = rest->width() - kMinSize;
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  QWidget* left = LeftColumn();
  if (!dragging_ || left == nullptr) return;
  const int moved = event->globalPosition().toPoint().x() - pressX_;
  // With a left column of 200 and a last one of 130, the slack is 100 and widths stay within 30 to
  // 300. The inner max keeps the bounds in the order std::clamp requires.
  const int width = std::clamp(startWidth_ + moved, kMinSize,
                               std::max(kMinSize, startWidth_ + startSlack_));
  left->setFixedWidth(width);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace platform
