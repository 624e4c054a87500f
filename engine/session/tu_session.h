#pragma once
// The engine's own view of the table-utility sessions it has handed out.
#include "engine/records.h"

namespace engine {

// True while the handle names a session opened by TUInit and not yet closed by TUExit.
bool TUSessionOpen(hTUSes hTUSession);

}  // namespace engine
