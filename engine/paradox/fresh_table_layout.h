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

// The .DB header of the table `spec` describes at dbPath: `fileFields` are its fields with
// their names in `textCodePage`, the table name is taken from dbPath's file name, and the
// update time is now. Chain counts are left for the caller to set.
FileHeaderLayout FreshTableLayout(const std::filesystem::path& dbPath, const TableSpec& spec,
                                  const std::vector<FieldDef>& fileFields, std::uint8_t version,
                                  std::uint8_t sortOrderCode, std::uint16_t textCodePage,
                                  std::uint32_t autoIncrement);

// The .PX header over the keyed table whose header is `table`, its keys `keyWidth` bytes: the
// table's key fields without their names, and the table's change counter mirrored.
FileHeaderLayout FreshPrimaryIndexLayout(const FileHeaderLayout& table, unsigned keyWidth);

}  // namespace engine::paradox
