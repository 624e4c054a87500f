#pragma once
// The tables of the demo folder, written by the engine's own writer.
#include <filesystem>
#include <string>

#include "engine/status.h"

namespace make_demo {

// Writes every demo table into dataDir (which must exist), replacing the demo tables and
// their companion files that are there already; other files are left alone. On failure,
// failedTable names the table that could not be written.
engine::DBIResult WriteDemoTables(const std::filesystem::path& dataDir, std::string& failedTable);

}  // namespace make_demo
