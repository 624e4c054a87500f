#pragma once
// A stand-in for the operator at the message boxes, for tests: while a BoxSeam exists, no box
// is shown. Each box (MessageDlg and the standard error box) is recorded, and answered with
// the next answer set, or with the answer Esc would give when none is left.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "platform/message_dlg.h"

namespace platform {

struct ShownBox {
  TMsgDlgType kind;
  QString caption;
  QString text;
};

class BoxSeam {
 public:
  BoxSeam();
  ~BoxSeam();
  BoxSeam(const BoxSeam&) = delete;
  BoxSeam& operator=(const BoxSeam&) = delete;

  // Queues the answer for the next box.
  void SetNextAnswer(TModalResult answer);
  // The boxes shown so far, oldest first.
  const std::vector<ShownBox>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

  // The seam in force, or nullptr when boxes are shown to the operator.
  static BoxSeam* Active();
  // Records a box and gives its answer; escapeAnswer when no answer is queued.
  TModalResult Answer(const ShownBox& box, TModalResult escapeAnswer);

 private:
  std::vector<ShownBox> shown_;
  std::deque<TModalResult> answers_;
  BoxSeam* previous_;
};

}  // namespace platform
