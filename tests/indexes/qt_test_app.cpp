#include "tests/platform/qt_test_app.h"

namespace {
::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplicationEnvironment);
}
