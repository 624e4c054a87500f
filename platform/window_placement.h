#pragma once
// Placing a window on the screen as the layouts ask: centred when shown (every time, or the
// first time only), frame included.
#include <QWidget>

namespace platform {

// Centres the window's frame on its screen each time the window is shown. A window manager
// frames a window only after it is mapped, so once the frame becomes known the window is
// centred again, frame and all; after that it stays where the user puts it.
void CentreOnScreenWhenShown(QWidget* window);
// The same for the first showing only: at every later showing the window is where it was last.
void CentreOnScreenWhenFirstShown(QWidget* window);

}  // namespace platform
