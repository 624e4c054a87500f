#pragma once
// The engine as a fuzz target of the table utility meets it: a configuration of its own whose
// private folder (where result tables and backups go) is inside the fuzzing process's folder,
// one table-utility session, and a fresh folder for each input's table.
#include <filesystem>

#include "engine/dbi.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The session, opened on first use.
engine::hTUSes Session();

// Writes the table of `files` into an emptied folder (the private folder emptied too, so that
// nothing one input left behind changes how the next one runs) and gives the .DB's path.
std::filesystem::path FreshTable(const TableFiles& files);

}  // namespace fuzz
