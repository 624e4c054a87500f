/*
 * Shows the hourglass as a single entry on Qt's stack of override cursors.
 */
#include "platform/screen_cursor.h"

#include <QApplication>
#include <QCursor>

namespace platform {

void TScreen::SetCursor(TCursor cursor) {
  // A repeated request must not push a second override, since one restore removes only one.
  if (cursor == cursor_) return;
  if (cursor == TCursor::crHourGlass) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
  cursor_ = cursor;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

}  // namespace platform
