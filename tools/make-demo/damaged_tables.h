#pragma once
// Demo tables damaged on purpose, so that a verification in the main window finds damage and a
// rebuild repairs it: each is written sound by the engine's writer, then bytes of its file are
// changed.
#include <filesystem>
#include <string>

#include "engine/status.h"

namespace make_demo {

// DANIFICADA.DB: a keyed table whose block chain has a broken next link and whose header
// counts records it does not have. DUPLICADA.DB: a keyed table in which one record's key
// repeats the key of the record before it. Both replace tables of those names in dataDir.
// On failure, failedTable names the table that could not be written.
engine::DBIResult WriteDamagedTables(const std::filesystem::path& dataDir,
                                     std::string& failedTable);

}  // namespace make_demo
