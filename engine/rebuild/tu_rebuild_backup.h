#pragma once
// The backup a rebuild makes before it touches a table: every file of the table copied under
// the backup table's name, each flushed to disk, replacing the files of an earlier backup.
#include <filesystem>
#include <vector>

#include "engine/status.h"

namespace engine {

// The files of the table whose data file is `dbPath`: the .DB and every file beside it with
// the same base name (without regard to case), the rebuild's own work files excepted.
std::vector<std::filesystem::path> TableFiles(const std::filesystem::path& dbPath);

// Copies one file to `to` under a temporary name, flushed, then renamed into place.
DBIResult CopyFileFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the table's files to `backupDbPath` (its .DB) and companions with the backup's base
// name and the companions' extensions, the .DB last, each flushed. Files of an earlier backup
// of that name are removed first.
DBIResult BackupTable(const std::filesystem::path& dbPath, const std::filesystem::path& backupDbPath);

}  // namespace engine
