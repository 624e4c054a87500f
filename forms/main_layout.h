#pragma once
// The main window's layout, made by uic from main.ui when the forms library is built. The
// windows include the layouts through headers like this one, so that only the forms library
// runs uic on them.
#include "ui_main.h"
