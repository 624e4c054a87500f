#pragma once
// Handling the window events that are waiting, from inside a long operation on the GUI thread,
// so that windows repaint and a button such as "Cancela" can be pressed meanwhile.
namespace platform {

// Handles every pending event of the application (input, paints, posted events, timers that
// are due), then returns.
void ProcessMessages();

}  // namespace platform
