#pragma once
// How a rebuild puts its new files in place of a table's old ones so that a failure or a kill
// at any moment leaves the old table or the new one, never neither.
//
// The new files are written beside the table under work names (the engine's work-file prefix,
// "new_", the table's base name), flushed, and given the mode, owner and group of the files
// they replace. Then a journal beside them lists every step that installs the new table:
// each replaced file is first kept under a name of its own ("old_": a second link to it, or
// a copy where the file system has no links) and the new file renamed over it; each file the
// new table lacks is moved aside the same way. Writing the journal, flushed and renamed into
// place, is the point of no return; the kept files and the journal are removed last.
//
// A step that fails puts back what was done: the journal is renamed to an undo journal
// ("undo_"), each kept file returns to its place and each new file goes, so the table is whole
// and old again. A rebuild that finds an undo journal finishes putting back; one that finds a
// journal finishes the work, or undoes it when a step still fails. Work files without a
// journal are the remains of a rebuild that never reached it and are removed. The verifier
// reports any of these remains.
//
// A table file that is a symbolic link keeps its link: the new file goes in place of the file
// the link leads to.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/session/findings.h"
#include "engine/status.h"

namespace engine {

// The work name of a new file of the table whose data file is `dbPath`, for extension `ext`
// ("DB", "PX", "MB"): "~rxnew_<base>.<ext>" beside it.
std::filesystem::path RebuildWorkFile(const std::filesystem::path& dbPath, const std::string& ext);
// The journal of the table's rebuild: "~rxswap_<base>.txt" beside it.
std::filesystem::path RebuildJournal(const std::filesystem::path& dbPath);

// The remains of an interrupted rebuild of the table: its work files, kept files and
// journals, found without regard to case.
std::vector<std::filesystem::path> FindRebuildLeftovers(const std::filesystem::path& dbPath);

struct SwapPlan {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;  // from, to
  std::vector<std::filesystem::path> removals;  // old files the new table does not have
};

// Makes sure every step can be taken (findings name what cannot), writes the journal for
// `plan`, carries it out and removes the journal. A step that fails is undone and its status
// returned, with a finding that names the file.
DBIResult InstallRebuiltTable(const std::filesystem::path& dbPath, const SwapPlan& plan,
                              FindingReporter& why);

// Finishes or undoes the work of an interrupted rebuild (journal present) or removes its work
// files (no journal). Nothing to do: DBIERR_NONE.
DBIResult RecoverInterruptedRebuild(const std::filesystem::path& dbPath);

// A test hook: called with the name of each step of a rebuild as it is reached, so that a test
// can stop the process there. Empty by default.
using RebuildStepHook = std::function<void(const char* step)>;
void SetRebuildStepHook(RebuildStepHook hook);
void RebuildStep(const char* step);

}  // namespace engine
