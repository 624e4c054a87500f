#pragma once
// Checking a secondary index against its table: the .X header against the table's fields and
// sort order, its record count, its records against the table's records as sets, their order
// where the order is certain, and the .Y over the .X.
#include <filesystem>

#include "engine/paradox/secondary_index.h"
#include "engine/status.h"

namespace engine::paradox {

// DBIERR_NONE when the index matches the table. DBIERR_INDEXCORRUPT for a missing or damaged
// .X or .Y, or records out of order; DBIERR_INDEXOUTOFDATE for a sound index that no longer
// matches the table (other fields, sort order, record count or records); the table reader's
// status (DBIERR_PASSWORDPROTECTED among them) when the table itself cannot be read.
DBIResult CheckSecondaryIndex(const std::filesystem::path& tablePath, const SecondaryIndex& index);

}  // namespace engine::paradox
