/*
 * Keeps the seam in force in one global pointer. Each seam remembers the one before it and
 * restores it when destroyed, so nested seams must end in reverse order.
 */
#include "platform/box_seam.h"

namespace platform {
namespace {
BoxSeam* g_active = nullptr;
}

BoxSeam::BoxSeam() : previous_(g_active) { g_active = this; }

BoxSeam::~BoxSeam() { g_active = previous_; }

BoxSeam* BoxSeam::Active() { return g_active; }

void BoxSeam::SetNextAnswer(TModalResult answer) { answers_.push_back(answer); }

TModalResult BoxSeam::Answer(const ShownBox& box, TModalResult escapeAnswer) {
  shown_.push_back(box);
  if (answers_.empty()) return escapeAnswer;
  const TModalResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace platform
