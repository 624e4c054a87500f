#pragma once
// Starting the engine: reading its configuration and making its private folder. Every engine
// function that needs the configuration starts the engine itself when it is not running yet,
// so the first session activated and a direct call behave alike.
#include "engine/session/config.h"
#include "engine/status.h"

namespace engine {

// Reads the configuration (EngineConfigPath()) and makes the private folder. Does nothing when
// the engine runs already. DBIERR_CFGREAD when the file exists but cannot be read,
// DBIERR_PRIVDIR when the private folder cannot be made or is not a folder; the engine then
// stays stopped and the next call tries again.
DBIResult StartEngine();

bool EngineStarted();

// The configuration of the running engine; empty while it is stopped.
const EngineConfig& RunningConfig();

// Stops the engine and forgets everything it handed out: cursors, table-utility sessions and
// registered callbacks. Tests use it to start again on another configuration.
void ResetEngineForTests();

}  // namespace engine
