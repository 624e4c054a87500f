/*
 * Turns a table description into what a writer needs: first a checked, resolved form with version,
 * code page, field offsets and widths, then header layouts for the table and its primary index.
 * The code page is settled before the fields are walked, because their names are converted into it
 * and compared as stored. The index layout is derived from the finished table layout, so the
 * table's must be built first. A kept header takes the place of the values that would otherwise be
 * worked out from the level and sort order.
 */
#include "engine/paradox/fresh_table_layout.h"

#include <cctype>
#include <ctime>
#include <unordered_set>

#include "engine/paradox/codepage.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

namespace {

// Counters as Paradox software expects them of a fresh table: the change counter must be at
// least 2 before a primary index is used, and the .PX mirrors it.
constexpr std::uint8_t kChangeCount = 2;
constexpr std::uint8_t kRestructureCount = 1;
constexpr unsigned kMaxKeyFields = 16;
constexpr std::size_t kMaxFieldNameBytes = 25;

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

DBIResult ResolveTableSpec(const TableSpec& spec, ResolvedSpec& out) {
  out = ResolvedSpec{};
  const TableHeader* kept = spec.keptHeader.get();
  if (kept) {
    // The version byte is copied from the kept header, so a description asking for another level
    // would be checked against rules its file does not follow.
    if (kept->tableLevel() != spec.level) return DBIERR_INVALIDPARAM;
    out.version = kept->fileVersionID;
    out.sortOrderCode = kept->sortOrderCode;
    out.textCodePage = kept->textCodePage();
  } else {
    out.version = VersionForLevel(spec.level);
    if (out.version == 0) return DBIERR_INVALIDPARAM;
    auto code = SortOrderCode(spec.sortOrderName);
    if (!code) return DBIERR_INVALIDPARAM;
    // A level-3 table records only the code, which must read back as this order.
    if (spec.level == 3 && UpperAscii(Level3SortOrderName(*code)) != UpperAscii(spec.sortOrderName)) {
      return DBIERR_INVALIDPARAM;
    }
    out.sortOrderCode = *code;
    // Level 3 has no place to record a code page, so the one asked for is passed over and the sort
    // order decides.
    out.textCodePage = spec.level == 3 ? TextCodePage(0, spec.sortOrderName) : spec.codePage;
    // Converting one byte above the ASCII range finds a code page the converter refuses before any
    // name depends on it.
    std::string probe;
    if (CodePageToUtf8("\xC9", out.textCodePage, probe) != DBIERR_NONE) return DBIERR_INVALIDPARAM;
  }
  if (!IsAllowedBlockSizeCode(spec.blockSizeKB)) return DBIERR_INVALIDPARAM;
  if (spec.fields.empty() || spec.fields.size() > 255) return DBIERR_INVALIDPARAM;

  std::unordered_set<std::string> names;
  for (const FieldDef& f : spec.fields) {
    if (DBIResult rc = CheckFieldForLevel(f, spec.level); rc != DBIERR_NONE) return rc;
    FieldDef ff = f;
    if (!kept) {
      if (Utf8ToCodePage(f.name, out.textCodePage, ff.name) != DBIERR_NONE) return DBIERR_INVALIDPARAM;
      // The limit counts bytes after conversion, so an accented letter of two UTF-8 bytes takes
      // one in a single-byte code page.
      if (ff.name.size() > kMaxFieldNameBytes) return DBIERR_NAMETOOLONG;
    }
    // Names differing only in case collide: "Id" and "ID" both go in as "ID", and the second is
    // refused.
    if (!names.insert(UpperAscii(ff.name)).second) return DBIERR_INVALIDPARAM;
    // The offset is taken before the width is added: widths 4, 10 and 8 give offsets 0, 4 and 14
    // and a record of 22.
    out.offsets.push_back(out.recordSize);
    out.recordSize += FieldWidth(f.type, f.size);
    out.hasBlobs = out.hasBlobs || IsBlobType(f.type);
    out.fileFields.push_back(std::move(ff));
  }
  // Six bytes of each block are not for records, so a 1 KB block takes a record of at most 1018
  // bytes.
  if (out.recordSize + 6 > spec.blockSizeKB * 1024u) return DBIERR_RECTOOBIG;
  if (spec.keyFieldCount > kMaxKeyFields || spec.keyFieldCount > spec.fields.size()) {
    return DBIERR_INVALIDKEY;
  }
  // The key is the leading fields of the record, in order.
  for (unsigned i = 0; i < spec.keyFieldCount; ++i) {
    if (IsBlobType(spec.fields[i].type)) return DBIERR_INVALIDKEY;
    out.keyWidth += FieldWidth(spec.fields[i].type, spec.fields[i].size);
  }
  return DBIERR_NONE;
}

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
  const std::string name = spec.tableName.empty() ? dbPath.filename().string() : spec.tableName;
  if (Utf8ToCodePage(name, textCodePage, layout.tableName) != DBIERR_NONE) layout.tableName = name;
  layout.sortOrderName = spec.sortOrderName;
  layout.codePage = textCodePage;
  // These override the values set just above. The kept code page goes in as recorded, even 0, not
  // as the resolved one. The layout only borrows the header, which must outlive it.
  if (spec.keptHeader) {
    layout.kept = spec.keptHeader.get();
    layout.sortOrderName = layout.kept->sortOrderName;
    layout.codePage = layout.kept->codePage;
  }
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
  // keyFields must not exceed the number of fields, or the copy would run past their end.
  pl.fields.assign(table.fields.begin(), table.fields.begin() + table.keyFields);
  pl.tableName = table.tableName;
  pl.sortOrderCode = table.sortOrderCode;
  pl.indexChangeCount = table.changeCount1;
  return pl;
}

}  // namespace engine::paradox
