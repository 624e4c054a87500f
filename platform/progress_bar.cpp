/*
 * Hands the base class a clamped copy of the position and paints it before returning.
 */
#include "platform/progress_bar.h"

#include <algorithm>

namespace platform {

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setValue(0);
}

void TProgressBar::SetPosition(int position) {
  position_ = position;
  // QProgressBar ignores an out-of-range value, so without the clamp 130 would leave a 0-to-100
  // bar unmoved.
  setValue(std::clamp(position, minimum(), maximum()));
  repaint();
}

}  // namespace platform
