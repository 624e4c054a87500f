/*
 * Turns a table's records into a sorted .X file and an index tree .Y over its blocks, or only
 * walks the records to learn whether their order is certain. Both ways go through
 * CollectOrderedRecords: a build passes a buffer to fill, a check passes null. The build then
 * sorts, writes the .X under a temporary name and gathers a summary of its blocks on the way, from
 * which the .Y is made. No file is renamed into place until both have been written, so the order
 * of these stages matters.
 */
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/header_offsets.h"

#include <cstring>
#include <ctime>

#include "engine/paradox/block_writer.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/secondary_records.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/table_reader.h"

namespace engine::paradox {

namespace {

// What Paradox's own .X files hold at 0x2C, and the change counter a fresh file starts from
// (mirrored into its .Y).
constexpr std::uint8_t kXIndexCounter = 0xFF;
constexpr std::uint8_t kFreshChangeCount = 2;

// Encryption shows only in a header that has been read, so it is refused after the open succeeds,
// before any record is asked for.
DBIResult OpenTable(const std::filesystem::path& tablePath, TableReader& table) {
  if (DBIResult rc = table.Open(tablePath); rc != DBIERR_NONE) return rc;
  if (table.header().encrypted()) return DBIERR_PASSWORDPROTECTED;
  return DBIERR_NONE;
}

// Converts in place and stops at the first name the code page cannot take, with the names before
// it already converted; the list is of no use after a failure.
DBIResult NamesToCodePage(std::vector<FieldDef>& fields, std::uint16_t codePage) {
  for (FieldDef& f : fields) {
    std::string bytes;
    if (DBIResult rc = Utf8ToCodePage(f.name, codePage, bytes); rc != DBIERR_NONE) return rc;
    f.name = std::move(bytes);
  }
  return DBIERR_NONE;
}

// The smallest allowed block size, from the table's own, whose blocks hold a record.
std::uint8_t DataBlockSizeCode(std::uint8_t tableCode, unsigned recordSize) {
  // A 2100-byte record from a table of code 1 passes over 1024 and 2048 bytes and gets code 3.
  // Codes under the table's own are skipped even where the record would fit.
  for (std::uint8_t code : {1, 2, 3, 4, 8, 16, 32}) {
    if (code >= tableCode && recordSize + kBlockHeaderSize <= code * 1024u) return code;
  }
  // No block size has code 0; BuildSecondaryIndex turns it into DBIERR_RECTOOBIG.
  return 0;
}

// Opens the table and gathers the records of the index `spec` describes into `records` (when
// given), with their layout. DBIERR_UNKNOWNCOLLATION, the table's sort order in sortOrder,
// when the place of some key under that order is not certain.
DBIResult CollectOrderedRecords(const std::filesystem::path& tablePath,
                                const SecondaryIndexSpec& spec, TableReader& table,
                                SecondaryLayout& layout, IndexRecords* records,
                                std::string& sortOrder) {
  if (DBIResult rc = OpenTable(tablePath, table); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = layout.Init(table.header(), spec); rc != DBIERR_NONE) return rc;
  bool certain = false;
  // Without a buffer the records go to an empty callback: the pass is made only for what it puts
  // in `certain`.
  if (DBIResult rc = records ? CollectIndexRecords(table, layout, spec, *records, certain)
                             : ForEachIndexRecord(table, layout, spec, [](std::uint8_t*, unsigned) {}, certain);
      rc != DBIERR_NONE) {
    return rc;
  }
  if (certain) return DBIERR_NONE;
  sortOrder = table.header().sortOrderName;
  return DBIERR_UNKNOWNCOLLATION;
}

}  // namespace

DBIResult CheckKeysCanBeOrdered(const std::filesystem::path& tablePath,
                                const SecondaryIndexSpec& spec, std::string& sortOrder) {
  TableReader table;
  SecondaryLayout layout;
  return CollectOrderedRecords(tablePath, spec, table, layout, nullptr, sortOrder);
}

DBIResult BuildSecondaryIndex(const std::filesystem::path& tablePath, const SecondaryIndexSpec& spec,
                              const std::string& suffix, std::string& sortOrder) {
  TableReader table;
  SecondaryLayout layout;
  IndexRecords records;
  if (DBIResult rc = CollectOrderedRecords(tablePath, spec, table, layout, &records, sortOrder);
      rc != DBIERR_NONE) {
    return rc;
  }
  const TableHeader& h = table.header();
  SortIntoIndexOrder(records, layout);
  // Relies on the sort having put equal keys side by side, so comparing neighbours is enough.
  // CompareIndexed sees only the indexed fields: two records with the same value clash even though
  // their table keys differ. Starting at 1 lets an empty index pass.
  if (spec.unique) {
    for (std::size_t i = 1; i < records.count; ++i) {
      if (layout.CompareIndexed(records.at(i - 1), records.at(i)) == 0) return DBIERR_KEYVIOL;
    }
  }

  // A named index with suffix 3 gets XG3 and YG3; a single-field one with suffix 0A gets X0A and
  // Y0A.
  const std::string xExt = (spec.composite ? "XG" : "X") + suffix;
  const std::string yExt = (spec.composite ? "YG" : "Y") + suffix;
  const std::filesystem::path xPath = CompanionPathFor(tablePath, xExt);
  const std::filesystem::path yPath = CompanionPathFor(tablePath, yExt);
  const std::uint16_t codePage = h.textCodePage();

  // The .X header: the table's version, sort order and code page; its counters as Paradox
  // mirrors them from the table and its .PX.
  FileHeaderLayout xl;
  xl.fileType = spec.composite
                    ? (spec.maintained ? FileType::CompositeDataMaintained : FileType::CompositeData)
                    : (spec.maintained ? FileType::SecondaryDataMaintained : FileType::SecondaryData);
  xl.version = h.fileVersionID;
  xl.blockSizeCode = DataBlockSizeCode(h.blockSizeCode, layout.recordSize());
  if (xl.blockSizeCode == 0) return DBIERR_RECTOOBIG;
  xl.fields = layout.fields();
  if (NamesToCodePage(xl.fields, codePage) != DBIERR_NONE) return DBIERR_INVALIDPARAM;
  xl.keyFields = layout.keyFieldCount();
  // The recorded file name may stay empty, so a failed conversion is tolerated here, while a field
  // name that fails ends the build.
  if (Utf8ToCodePage(xPath.filename().string(), codePage, xl.tableName) != DBIERR_NONE) {
    xl.tableName.clear();
  }
  if (h.hasExtended) {
    xl.fieldNumbers = layout.fieldNumbers();
    xl.sortOrderName = h.sortOrderName;
    xl.codePage = h.codePage;
    if (spec.composite &&
        Utf8ToCodePage(spec.name, codePage, xl.indexName) != DBIERR_NONE) {
      return DBIERR_INVALIDPARAM;
    }
  }
  xl.updateTime = static_cast<std::uint32_t>(std::time(nullptr));
  xl.sortOrderCode = h.sortOrderCode;
  // Stored counting from 1: position 9 becomes 10. SpecFromHeader takes the 1 off again, and reads
  // 0 as no field.
  xl.indexFieldNumber = static_cast<std::uint8_t>(spec.fields[0] + 1);
  xl.indexChangeCount = kXIndexCounter;
  xl.changeCount1 = kFreshChangeCount;
  xl.changeCount2 = h.changeCount2;
  // A missing or unreadable .PX is no error; the counter copy then keeps its default.
  if (h.isKeyed()) {
    TableHeader px;
    if (auto pxPath = FindCompanion(tablePath, "PX");
        pxPath && ReadTableHeader(*pxPath, px) == DBIERR_NONE) {
      xl.indexCounterCopy = px.indexChangeCount;
    }
  }
  std::vector<std::uint8_t> xHeader;
  if (DBIResult rc = BuildFileHeader(xl, xHeader); rc != DBIERR_NONE) return rc;
  std::uint8_t flags = 0;
  if (spec.caseInsensitive) flags |= kIndexFlagCaseInsensitive;
  if (spec.anyDescending()) flags |= kIndexFlagDescending;
  if (spec.unique) flags |= kIndexFlagUnique;
  // Set straight in the finished bytes, so it must follow BuildFileHeader and come before the
  // header is written.
  xHeader[hdr::kIndexFlags] = flags;

  const unsigned blockSize = xl.blockSizeCode * 1024u;
  // At least 1, since DataBlockSizeCode chose a block that holds the block header and one record.
  const unsigned perBlock = (blockSize - kBlockHeaderSize) / layout.recordSize();
  const std::size_t blocks = BlocksFor(records.count, perBlock);
  // The header keeps the block count in 16 bits. Tested before the cast below, which would turn
  // 65536 into 0.
  if (blocks > 0xFFFF) return DBIERR_TABLEFULL;
  SetChainCounts(xHeader, ChainCounts{static_cast<std::uint32_t>(records.count),
                                      static_cast<std::uint16_t>(blocks), 0, 0});
  AtomicFile x;
  std::vector<BlockSummary> summary;
  if (DBIResult rc = x.Begin(xPath); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = x.Write(xHeader.data(), xHeader.size()); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = WriteBlocks(x, blockSize, layout.recordSize(), perBlock, records.count,
                                 [&](std::size_t i) { return records.at(i); }, 1, 0,
                                 &summary);
      rc != DBIERR_NONE) {
    return rc;
  }
  if (DBIResult rc = x.Flush(); rc != DBIERR_NONE) return rc;

  // The .Y over the .X blocks.
  FileHeaderLayout yl;
  yl.fileType = spec.composite ? FileType::CompositeTree : FileType::SecondaryTree;
  yl.version = h.fileVersionID;
  yl.blockSizeCode = IndexBlockSizeCode(layout.keyWidth());
  // The tree's fields are the leading key fields of the .X record; what follows the key (Blk Num
  // in a keyed table, Tup Offset in an unkeyed one) is left out. CheckSecondaryIndex takes the
  // same run when it checks the tree.
  yl.fields.assign(layout.fields().begin(), layout.fields().begin() + layout.keyFieldCount());
  for (FieldDef& f : yl.fields) f.name.clear();  // index trees record no field names
  if (Utf8ToCodePage(yPath.filename().string(), codePage, yl.tableName) != DBIERR_NONE) {
    yl.tableName.clear();
  }
  yl.sortOrderCode = h.sortOrderCode;
  yl.indexChangeCount = kFreshChangeCount;  // mirrors the .X's change counter
  AtomicFile y;
  // Leaves the tree written but not yet renamed, so a failure here returns before either file is
  // replaced.
  if (DBIResult rc = WriteIndexTreeFile(yPath, yl, summary, layout.keyWidth(), y);
      rc != DBIERR_NONE) {
    return rc;
  }

  // A crash between the two renames leaves a .Y without its .X, never an .X without a tree.
  if (DBIResult rc = y.Commit(); rc != DBIERR_NONE) return rc;
  return x.Commit();
}

}  // namespace engine::paradox
