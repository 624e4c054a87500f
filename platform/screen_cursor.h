#pragma once
// The screen's cursor: the hourglass while a long operation runs, the default otherwise.
namespace platform {

enum class TCursor { crDefault, crHourGlass };

class TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  // Shows the cursor over every window of the program at once.
  void SetCursor(TCursor cursor);

 private:
  TCursor cursor_ = TCursor::crDefault;
};

TScreen& Screen();

}  // namespace platform
