#pragma once
// What a rebuild makes sure of before it writes anything, so that a rebuild that cannot be
// finished is refused while the table is still untouched. Each refusal is reported as a
// finding that names the file or folder it is about.
#include <filesystem>
#include <vector>

#include "engine/session/findings.h"
#include "engine/status.h"

namespace engine {

// Paradox software's lock files beside the table: such a program may have the table open
// without taking the engine's locks. DBIERR_TABLEINUSE with one finding per file.
DBIResult CheckNoParadoxLockFiles(const std::filesystem::path& dbPath, FindingReporter& why);

// The file a table file stands for: the file itself, or for a symbolic link the file it
// leads to (the link stays as it is and its target is replaced). DBIERR_NOSUCHFILE with a
// finding for a link that leads nowhere.
DBIResult ResolveTableFile(const std::filesystem::path& file, std::filesystem::path& resolved,
                           FindingReporter& why);

// Whether this process may write in `dir`: DBIERR_OSACCESS with a finding naming it.
DBIResult CheckWritableFolder(const std::filesystem::path& dir, FindingReporter& why);

// Whether this process may put a new file in place of `file` (already resolved), or move it
// aside: its mode must let this process write it (a mode without any write permission is the
// owner's "do not change", honoured even where the process could override it), its folder
// must be writable, and in a folder with the sticky bit the file or the folder must be this
// process's own (or the process must have the privilege to pass over the owner). A file in
// another file system than the table's folder, where the new file is written, cannot be
// replaced by a rename (DBIERR_NOTSUPPORTED). A file that does not exist needs only its
// folder. DBIERR_OSACCESS with a finding naming the file otherwise.
DBIResult CheckReplaceable(const std::filesystem::path& file, const std::filesystem::path& tableDir,
                           FindingReporter& why);

// Everything above for a rebuild of the table at `dbPath` before it starts: its folder and
// `resultDirs` (backup and result tables) writable, its data file and index files
// replaceable.
DBIResult CheckTableMayBeReplaced(const std::filesystem::path& dbPath,
                                  const std::vector<std::filesystem::path>& resultDirs,
                                  FindingReporter& why);

}  // namespace engine
