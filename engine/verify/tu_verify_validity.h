#pragma once
// The validity checks of a table's .VAL file that the engine holds records to: a required
// field must not be blank; a value must not be below its minimum or above its maximum. Pictures,
// defaults and lookups are not judged.
//
// The file, after its 0x35-byte header, holds one record per field with checks: the field's
// 0-based position, the picture's length, the required flag, lookup options, a lookup marker,
// four bytes, and markers (non-zero when present) for the minimum, maximum, default and picture;
// then, from 0x1C, the lookup table's name and its options (0x50 bytes) when there is a lookup,
// the minimum, maximum and default in the field's record encoding, and the picture.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/status.h"
#include "engine/paradox/block_source.h"

namespace engine {

struct ValidityCheck {
  unsigned field = 0;  // 0-based
  bool required = false;
  std::optional<std::string> minimum;  // record encoding
  std::optional<std::string> maximum;
};

// Reads the checks of the .VAL beside the table. No .VAL, or one the table's header says is
// out of date (Paradox software then ignores it): no checks. DBIERR_VALFILECORRUPT when a
// record does not fit the file or names a field the table lacks.
DBIResult ReadValidityChecks(const std::filesystem::path& dbPath, const paradox::TableStructure& table,
                             std::vector<ValidityCheck>& out);

// The first check `record` breaks, as a text naming the field, or empty. Minimum and maximum
// are compared by the stored bytes, which is their order for every type but alpha; alpha
// bounds are compared only under the sort orders whose order is their bytes'.
std::string BrokenValidityCheck(const std::vector<ValidityCheck>& checks,
                                const paradox::TableStructure& table, const std::uint8_t* record);

}  // namespace engine
