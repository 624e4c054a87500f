#pragma once
// Writing a secondary index's .X and .Y files from its table, and telling beforehand whether
// an index could be written again once dropped.
#include <filesystem>
#include <string>

#include "engine/paradox/secondary_index.h"
#include "engine/status.h"

namespace engine::paradox {

// Builds the index `spec` of the table at `tablePath` into the files with `suffix` (a field's
// two hex digits for a single-field index, one of 0..9, A..Z for a named one), both written
// under temporary names, flushed and then renamed into place, the .Y first. The table must be
// held so that nobody changes it meanwhile. DBIERR_UNKNOWNCOLLATION (and the sort order's name
// in `sortOrder`) when the keys' order under the table's sort order is not certain,
// DBIERR_KEYVIOL when a unique index meets two equal keys, DBIERR_PASSWORDPROTECTED, the
// reader's status for a damaged table.
DBIResult BuildSecondaryIndex(const std::filesystem::path& tablePath, const SecondaryIndexSpec& spec,
                              const std::string& suffix, std::string& sortOrder);

// DBIERR_NONE when BuildSecondaryIndex could order the keys of `spec` over the table as it is
// now; DBIERR_UNKNOWNCOLLATION (with the sort order's name) when it could not.
DBIResult CheckKeysCanBeOrdered(const std::filesystem::path& tablePath,
                                const SecondaryIndexSpec& spec, std::string& sortOrder);

}  // namespace engine::paradox
