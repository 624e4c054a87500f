#pragma once
// A table's .VAL file: its header (the table's restructure counter it was written for, the
// count of fields with checks, where the referential-integrity section starts), the counts of
// that section, and the validity checks the engine holds records to: a required field must not
// be blank; a value must not be below its minimum or above its maximum. Pictures, defaults and
// lookups are skipped over, not read.
//
// Two layouts are known. The one of level-4+ tables copies the table's version byte at 0x01
// and holds the offset of the integrity section at 0x0D. Level-3.0 tables have an older one:
// 0x01 holds 1 and the word at 0x0D is no offset (those tables have no integrity links); their
// validity-check records are laid out as in the newer one.
//
// After the 0x35-byte header come one record per field with checks: the field's 0-based
// position, the picture's length, the required flag, lookup options, a lookup marker, four
// bytes, and markers (non-zero when present) for the minimum, maximum, default and picture;
// then, from 0x1C, the lookup table's name and its options (0x50 bytes) when there is a lookup,
// the minimum, maximum and default in the field's record encoding, and the picture.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine::paradox {

struct ValCounts {
  std::uint16_t validityChecks = 0;  // fields with validity checks (byte 0x02)
  std::uint16_t childLinks = 0;      // links in which this table is the child
  std::uint16_t dependents = 0;      // tables that depend on this one
  bool present = false;              // a .VAL file was found
};

struct ValidityCheck {
  unsigned field = 0;  // 0-based
  bool required = false;
  std::optional<std::string> minimum;  // record encoding
  std::optional<std::string> maximum;
  // Where the check sits in the file: its record, and the minimum and maximum that the file
  // holds for it (boundsBytes of them from boundsAt, blank ones included).
  std::size_t recordAt = 0;
  std::size_t boundsAt = 0;
  unsigned boundsBytes = 0;
};

// Reads the counts of the .VAL beside the table (found without regard to case). No .VAL: all
// counts 0 and DBIERR_NONE. DBIERR_VALFILECORRUPT when a count or offset does not fit the file;
// `out` then holds the counts read before the fault.
DBIResult ReadValCounts(const std::filesystem::path& tablePath, ValCounts& out);

// Reads the checks of the .VAL beside the table whose header is `table`. No .VAL, or one the
// table's header says is out of date (Paradox software then ignores it): no checks.
// DBIERR_VALFILECORRUPT when a record does not fit the file or names a field the table lacks.
DBIResult ReadValidityChecks(const std::filesystem::path& tablePath, const TableHeader& table,
                             std::vector<ValidityCheck>& out);

// Why a check can hold no record, naming its field (a bound whose bytes are no value of the
// field's type, as they do not read and write back the same; a minimum above its maximum), or
// empty. Such a check is damage of the .VAL, not of records. Alpha bounds are compared only
// under the sort orders whose order is their bytes'.
std::string ImpossibleValidityCheck(const ValidityCheck& check, const TableHeader& table);

// Takes the bounds of the impossible checks of `checks` out (a required flag stays) and returns
// those checks as read, so that records are judged by what can hold only.
std::vector<ValidityCheck> TakeOutImpossibleChecks(std::vector<ValidityCheck>& checks,
                                                   const TableHeader& table);

// The bytes of the .VAL at `valPath` without the minimum and maximum of each of `checks` (as
// ReadValidityChecks gave them): their markers cleared, their bytes taken out and the offsets
// of what follows moved back. Only the newer layout says where its parts begin:
// DBIERR_NOTSUPPORTED for the older one.
DBIResult ValWithoutBounds(const std::filesystem::path& valPath,
                           const std::vector<ValidityCheck>& checks, std::vector<std::uint8_t>& out);

}  // namespace engine::paradox
