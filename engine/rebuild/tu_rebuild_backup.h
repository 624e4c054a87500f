#pragma once
// The backup a rebuild makes before it touches a table: every file of the table under the
// backup table's name, replacing the files of an earlier backup.
#include <filesystem>
#include <vector>

#include "engine/status.h"

namespace engine {

// The files of the table whose data file is `dbPath`: the .DB and every file beside it with
// the same base name (without regard to case), the rebuild's own work files excepted.
std::vector<std::filesystem::path> TableFiles(const std::filesystem::path& dbPath);

// Copies one file to `to` under a temporary name, flushed, then renamed into place.
DBIResult CopyFileFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Backs the table's files up as `backupDbPath` (its .DB) and companions with the backup's base
// name and the companions' extensions, the .DB last. The files a rebuild replaces (the .DB and
// its index files) are hard links to the old ones where the file system allows; the
// others, and every file where it does not, are copies flushed to disk. Files of an earlier
// backup of that name are removed first. `linked` receives the backup files made as links.
DBIResult BackupTable(const std::filesystem::path& dbPath, const std::filesystem::path& backupDbPath,
                      std::vector<std::filesystem::path>* linked = nullptr);

// Gives each linked backup file that still shares its contents with a table's file contents of
// its own, for when a rebuild did not replace the table's files after all: they stay in use,
// and the backup must not change with them.
DBIResult DetachBackup(const std::vector<std::filesystem::path>& linked);

}  // namespace engine
