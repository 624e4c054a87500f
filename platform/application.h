#pragma once
// What the program needs of the application object before its first window is built.
namespace platform {

// Names the program, without a display name: a display name would be added by the window
// system to every window's title, which is exactly its caption. Maps the windows' font to
// the face chosen to stand in for it on Linux.
void InitializeApplication();

}  // namespace platform
