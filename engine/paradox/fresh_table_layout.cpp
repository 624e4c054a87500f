#include "engine/paradox/fresh_table_layout.h"

#include <ctime>

#include "engine/paradox/codepage.h"
#include "engine/paradox/index_writer.h"

namespace engine::paradox {

namespace {

// Counters as Paradox software expects them of a fresh table: the change counter must be at
// least 2 before a primary index is used, and the .PX mirrors it.
constexpr std::uint8_t kChangeCount = 2;
constexpr std::uint8_t kRestructureCount = 1;

}  // namespace

FileHeaderLayout FreshTableLayout(const std::filesystem::path& dbPath, const TableSpec& spec,
                                  const std::vector<FieldDef>& fileFields, std::uint8_t version,
                                  std::uint8_t sortOrderCode, std::uint16_t textCodePage,
                                  std::uint32_t autoIncrement) {
  FileHeaderLayout layout;
  layout.fileType = spec.keyFieldCount > 0 ? FileType::KeyedTable : FileType::UnkeyedTable;
  layout.version = version;
  layout.blockSizeCode = static_cast<std::uint8_t>(spec.blockSizeKB);
  layout.fields = fileFields;
  layout.keyFields = static_cast<std::uint16_t>(spec.keyFieldCount);
  FileNameToCodePage(dbPath.filename().string(), textCodePage, layout.tableName);
  layout.sortOrderName = spec.sortOrderName;
  layout.codePage = textCodePage;
  layout.updateTime = static_cast<std::uint32_t>(std::time(nullptr));
  layout.sortOrderCode = sortOrderCode;
  layout.changeCount1 = kChangeCount;
  layout.changeCount2 = kRestructureCount;
  layout.autoIncrement = autoIncrement;
  return layout;
}

FileHeaderLayout FreshPrimaryIndexLayout(const FileHeaderLayout& table, unsigned keyWidth) {
  FileHeaderLayout pl;
  pl.fileType = FileType::PrimaryIndex;
  pl.version = table.version;
  pl.blockSizeCode = IndexBlockSizeCode(keyWidth);
  pl.fields.assign(table.fields.begin(), table.fields.begin() + table.keyFields);
  pl.tableName = table.tableName;
  pl.sortOrderCode = table.sortOrderCode;
  pl.indexChangeCount = table.changeCount1;
  return pl;
}

}  // namespace engine::paradox
