#pragma once
// The index-maintenance window's layout, made by uic from zembrit01.ui when the forms library
// is built.
#include "ui_zembrit01.h"
