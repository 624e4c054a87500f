#pragma once
// The counts a table's .VAL file holds: fields with validity checks and referential-integrity
// links. Only the counts are read.
#include <cstdint>
#include <filesystem>

#include "engine/status.h"

namespace engine::paradox {

struct ValCounts {
  std::uint16_t validityChecks = 0;  // fields with validity checks (byte 0x02)
  std::uint16_t childLinks = 0;      // links in which this table is the child
  std::uint16_t dependents = 0;      // tables that depend on this one
  bool present = false;              // a .VAL file was found
};

// Reads the .VAL beside the table (found without regard to case). No .VAL: all counts 0 and
// DBIERR_NONE. DBIERR_VALFILECORRUPT when a count or offset does not fit the file.
DBIResult ReadValCounts(const std::filesystem::path& tablePath, ValCounts& out);

}  // namespace engine::paradox
