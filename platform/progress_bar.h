#pragma once
// A progress bar that keeps the position it is given and shows it at once: a position outside
// the bar's range shows as the nearest end of the range, while Position() gives back what was
// set. The bar repaints as soon as the position changes, since the engine reports progress
// from inside a call that keeps the event loop from running.
#include <QProgressBar>

namespace platform {

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit TProgressBar(QWidget* parent = nullptr);

  int Position() const { return position_; }
  void SetPosition(int position);

 private:
  int position_ = 0;
};

}  // namespace platform
