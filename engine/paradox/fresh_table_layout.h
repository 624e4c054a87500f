#pragma once
// The headers of a table that a writer has just written whole: its .DB and, when keyed, its
// .PX, with the counters Paradox software expects of a fresh table.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/table_writer.h"

namespace engine::paradox {

// What a writer makes of a table description before it takes records.
struct ResolvedSpec {
  std::uint8_t version = 0;
  std::uint8_t sortOrderCode = 0;
  std::uint16_t textCodePage = 0;    // of the names
  std::vector<FieldDef> fileFields;  // names in that code page
  std::vector<unsigned> offsets;     // of each field in a record
  unsigned recordSize = 0;
  unsigned keyWidth = 0;
  bool hasBlobs = false;
};

// Checks `spec` and resolves it: DBIERR_INVALIDPARAM (level, block size, fields, sort order,
// code page, a name the code page cannot hold or that repeats), DBIERR_TABLELEVEL or
// DBIERR_UNKNOWNFLDTYPE (a field its level lacks), DBIERR_NAMETOOLONG, DBIERR_RECTOOBIG,
// DBIERR_INVALIDKEY (blob key fields, more than 16). A kept header supplies the version, the
// sort-order code and the code page, and its names go unconverted.
DBIResult ResolveTableSpec(const TableSpec& spec, ResolvedSpec& out);

// The .DB header of the table `spec` describes at dbPath: `fileFields` are its fields with
// their names in `textCodePage`, the table name is spec's or dbPath's file name, and the
// update time is now; a kept header goes with it. Chain counts are left for the caller to set.
FileHeaderLayout FreshTableLayout(const std::filesystem::path& dbPath, const TableSpec& spec,
                                  const std::vector<FieldDef>& fileFields, std::uint8_t version,
                                  std::uint8_t sortOrderCode, std::uint16_t textCodePage,
                                  std::uint32_t autoIncrement);

// The .PX header over the keyed table whose header is `table`, its keys `keyWidth` bytes: the
// table's key fields without their names, and the table's change counter mirrored.
FileHeaderLayout FreshPrimaryIndexLayout(const FileHeaderLayout& table, unsigned keyWidth);

}  // namespace engine::paradox
