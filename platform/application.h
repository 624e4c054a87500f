#pragma once
// What the program needs of the application object before its first window is built.
namespace platform {

// Names the program and maps the windows' font "MS Sans Serif", which Linux systems do not
// have, to the nearest sans-serif faces that are installed.
void InitializeApplication();

}  // namespace platform
