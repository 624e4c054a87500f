#pragma once
// How a rebuild puts its new files in place of a table's old ones so that a failure or a kill
// at any moment leaves the old table or the new one, never neither.
//
// The new files are written beside the table under work names (the engine's work-file prefix,
// "new_", the table's base name), flushed; then a journal beside them lists every rename and
// removal that installs the new table. Writing the journal, flushed and renamed into place, is
// the point of no return. The renames and removals follow and the journal is removed last.
// A rebuild that finds a journal left by an interrupted one finishes that work first; work
// files without a journal are the remains of a rebuild that never reached the journal and are
// removed. The verifier reports either kind of remains.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/status.h"

namespace engine {

// The work name of a new file of the table whose data file is `dbPath`, for extension `ext`
// ("DB", "PX", "MB"): "~rxnew_<base>.<ext>" beside it.
std::filesystem::path RebuildWorkFile(const std::filesystem::path& dbPath, const std::string& ext);
// The journal of the table's rebuild: "~rxswap_<base>.txt" beside it.
std::filesystem::path RebuildJournal(const std::filesystem::path& dbPath);

// The remains of an interrupted rebuild of the table: its work files and journal, found
// without regard to case.
std::vector<std::filesystem::path> FindRebuildLeftovers(const std::filesystem::path& dbPath);

struct SwapPlan {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;  // from, to
  std::vector<std::filesystem::path> removals;  // old files the new table does not have
};

// Writes the journal for `plan`, then carries it out and removes the journal.
DBIResult InstallRebuiltTable(const std::filesystem::path& dbPath, const SwapPlan& plan);

// Finishes the work of an interrupted rebuild (journal present) or removes its work files (no
// journal). Nothing to do: DBIERR_NONE.
DBIResult RecoverInterruptedRebuild(const std::filesystem::path& dbPath);

// A test hook: called with the name of each step of a rebuild as it is reached, so that a test
// can stop the process there. Empty by default.
using RebuildStepHook = std::function<void(const char* step)>;
void SetRebuildStepHook(RebuildStepHook hook);
void RebuildStep(const char* step);

}  // namespace engine
