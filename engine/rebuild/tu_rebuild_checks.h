#pragma once
// What a rebuild makes sure of before it writes anything, so that a rebuild that cannot be
// finished is refused while the table is still untouched. Each refusal is reported as a
// finding that names the file it is about.
#include <filesystem>
#include <vector>

#include "engine/status.h"
#include "engine/verify/tu_verify_findings.h"

namespace engine {

// Paradox software's lock files beside the table: such a program may have the table open
// without taking the engine's locks. DBIERR_TABLEINUSE with one finding per file.
DBIResult CheckNoParadoxLockFiles(const std::filesystem::path& dbPath, FindingReporter& why);

}  // namespace engine
