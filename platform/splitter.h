#pragma once
// A splitter between two columns of a row: dragging it sideways changes the width of the
// column on its left, and the row's stretching column (its last one) takes what remains.
#include <QWidget>

namespace platform {

class TSplitter : public QWidget {
  Q_OBJECT

 public:
  explicit TSplitter(QWidget* parent = nullptr);

  // No column becomes narrower than this many pixels through a drag.
  static constexpr int kMinSize = 30;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The column on the left of the splitter and the row's last column, from the parent's
  // layout; nullptr when the splitter is not in a row.
  QWidget* LeftColumn() const;
  QWidget* StretchColumn() const;

  int pressX_ = 0;
  int startWidth_ = 0;
  int startSlack_ = 0;
  bool dragging_ = false;
};

}  // namespace platform
