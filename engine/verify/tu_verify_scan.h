#pragma once
// The checks of a verification: the header against the file, the block chain, each block's
// record count, the header's counts, the key order, every field value, blob references, the
// primary index against the data blocks, the secondary indexes and the remains of an
// interrupted rebuild. Reads the table without changing it; reports progress (phase 0 the
// header, 2 the data, 1 the indexes).
#include <filesystem>

#include "engine/session/findings.h"
#include "engine/status.h"

namespace engine {

// Reports every finding to `out`. A table that cannot be verified at all gives a status and
// no finding: DBIERR_NOSUCHTABLE, DBIERR_NOTAFILE, DBIERR_OSACCESS, DBIERR_NOTPARADOX,
// DBIERR_PASSWORDPROTECTED, DBIERR_READERR.
DBIResult VerifyTableFiles(const std::filesystem::path& dbPath, FindingReporter& out);

}  // namespace engine
