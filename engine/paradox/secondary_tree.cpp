#include "engine/paradox/secondary_tree.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "engine/paradox/codepage.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/table_reader.h"

namespace engine::paradox {

namespace {

// Block numbers and counts in index entries: 16 bits, most significant byte first, top bit
// inverted.
std::uint16_t DecodeWord(const std::uint8_t* p) {
  // Bytes 0x81 0x02 give 258: the top bit is flipped back, then the first byte counts 256s.
  return static_cast<std::uint16_t>((p[0] ^ 0x80u) << 8 | p[1]);
}

unsigned KeyWidth(const std::vector<FieldDef>& fields) {
  unsigned w = 0;
  for (const FieldDef& f : fields) w += FieldWidth(f.type, f.size);
  return w;
}

// Names are left out of the comparison, since an index tree records none.
bool SameTypes(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].size != b[i].size) return false;
  }
  return true;
}

// The header of a keyed table whose records can be read: DBIERR_NOTKEYED for a table without
// a primary key, DBIERR_PASSWORDPROTECTED for an encrypted one.
DBIResult ReadPlainKeyedHeader(const std::filesystem::path& tablePath, TableHeader& table) {
  if (DBIResult rc = ReadTableHeader(tablePath, table); rc != DBIERR_NONE) return rc;
  if (!table.isKeyed()) return DBIERR_NOTKEYED;
  if (table.encrypted()) return DBIERR_PASSWORDPROTECTED;
  return DBIERR_NONE;
}

std::vector<FieldDef> PrimaryKeyFields(const TableHeader& table) {
  return {table.fields.begin(), table.fields.begin() + table.primaryKeyFields};
}

}  // namespace

DBIResult ReadIndexedBlocks(const std::filesystem::path& dataPath, unsigned keyWidth,
                            std::vector<IndexedBlock>& out) {
  out.clear();
  TableReader reader;
  if (DBIResult rc = reader.Open(dataPath); rc != DBIERR_NONE) return rc;
  // The callback copies keyWidth bytes from the start of a block's records, so a key wider than a
  // record is refused first.
  if (keyWidth > reader.header().recordSize) return DBIERR_INVALIDPARAM;
  return reader.ForEachBlock([&](const BlockView& b) {
    IndexedBlock block;
    block.number = b.number;
    block.count = b.recordCount;
    block.firstKey.assign(b.records, b.records + keyWidth);
    out.push_back(std::move(block));
    return true;
  });
}

DBIResult CheckIndexTree(const std::filesystem::path& treePath,
                         const std::vector<FieldDef>& keyFields,
                         const std::vector<IndexedBlock>& blocks) {
  TableReader reader;
  if (reader.Open(treePath) != DBIERR_NONE) return DBIERR_INDEXCORRUPT;
  const TableHeader& h = reader.header();
  const unsigned kw = KeyWidth(keyFields);
  // An entry is the key plus 6 bytes: the child block's number at kw, its record count at kw + 2,
  // and two more bytes that are not examined here.
  if (!h.isIndexTree() || h.recordSize != kw + 6) return DBIERR_INDEXCORRUPT;
  if (!SameTypes(h.fields, keyFields)) return DBIERR_INDEXOUTOFDATE;
  const unsigned entrySize = kw + 6;

  // The blocks are copied out by number, because the walk follows child numbers and not the chain.
  std::map<std::uint16_t, std::vector<std::uint8_t>> entries;
  DBIResult rc = reader.ForEachBlock([&](const BlockView& b) {
    entries[b.number].assign(b.records, b.records + std::size_t(b.recordCount) * entrySize);
    return true;
  });
  if (rc != DBIERR_NONE) return DBIERR_INDEXCORRUPT;
  // A table without data blocks needs a tree without entries; entries left in it point to data
  // that is gone.
  if (blocks.empty()) return h.numRecords == 0 ? DBIERR_NONE : DBIERR_INDEXOUTOFDATE;
  // Level 0 must be turned away here: the walk counts levels down to 1, and an unsigned 0 would
  // wrap around.
  if (h.indexLevels == 0 || h.numRecords == 0) return DBIERR_INDEXOUTOFDATE;

  std::vector<IndexedBlock> leaves;
  std::set<std::uint16_t> visited;
  std::uint64_t total = 0;
  // Visits a block at `level` (1 = its entries point into the data file); gives its first key
  // and the sum of its counts.
  std::function<bool(std::uint16_t, unsigned, const std::uint8_t*&, std::uint32_t&)> walk =
      [&](std::uint16_t number, unsigned level, const std::uint8_t*& firstKey,
          std::uint32_t& sum) {
        auto it = entries.find(number);
        // Refuses a child number with no block, and a block reached twice. The second test also
        // ends the recursion when entries form a loop.
        if (it == entries.end() || !visited.insert(number).second) return false;
        const std::vector<std::uint8_t>& bytes = it->second;
        const std::size_t n = bytes.size() / entrySize;
        if (n == 0) return false;
        total += n;
        sum = 0;
        // Points into `entries`, which is not changed during the walk, so the pointer stays valid
        // for the caller's comparison.
        firstKey = bytes.data();
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t* e = bytes.data() + i * entrySize;
          const std::uint16_t child = DecodeWord(e + kw);
          const std::uint16_t count = DecodeWord(e + kw + 2);
          if (level == 1) {
            // Entries are visited left to right and depth first, so the leaves collect in key
            // order, ready to be matched with the data chain.
            leaves.push_back(IndexedBlock{child, std::vector<std::uint8_t>(e, e + kw), count});
          } else {
            const std::uint8_t* childKey = nullptr;
            std::uint32_t childSum = 0;
            if (!walk(child, level - 1, childKey, childSum)) return false;
            if (std::memcmp(childKey, e, kw) != 0) return false;
            // The stored count has 16 bits, so the sum is cut to the same width: 70000 records
            // below an entry are stored as 4464.
            if (count != static_cast<std::uint16_t>(childSum)) return false;
          }
          sum += count;
        }
        return true;
      };
  const std::uint8_t* rootKey = nullptr;
  std::uint32_t rootSum = 0;
  if (!walk(h.indexRoot, h.indexLevels, rootKey, rootSum)) return DBIERR_INDEXCORRUPT;
  // Both totals must agree, or the file holds entries or blocks that cannot be reached from the
  // root.
  if (total != h.numRecords || visited.size() != entries.size()) return DBIERR_INDEXCORRUPT;

  // The tree is consistent in itself by now, so a difference from here on means it describes
  // another state of the data, which is out of date and not corrupt.
  if (leaves.size() != blocks.size()) return DBIERR_INDEXOUTOFDATE;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const IndexedBlock& want = blocks[i];
    const IndexedBlock& got = leaves[i];
    if (got.number != want.number || got.count != static_cast<std::uint16_t>(want.count) ||
        got.firstKey != want.firstKey) {
      return DBIERR_INDEXOUTOFDATE;
    }
  }
  return DBIERR_NONE;
}

DBIResult CheckPrimaryIndex(const std::filesystem::path& tablePath) {
  TableHeader table;
  if (DBIResult rc = ReadPlainKeyedHeader(tablePath, table); rc != DBIERR_NONE) return rc;
  auto px = FindCompanion(tablePath, "PX");
  if (!px) return DBIERR_INDEXCORRUPT;
  TableHeader pxHeader;
  if (ReadTableHeader(*px, pxHeader) != DBIERR_NONE) return DBIERR_INDEXCORRUPT;
  if (pxHeader.fileType != FileType::PrimaryIndex) return DBIERR_INDEXCORRUPT;
  // Keys ordered under another sort order may stand in a different sequence, so the tree is out of
  // date before its blocks are looked at.
  if (pxHeader.sortOrderCode != table.sortOrderCode) return DBIERR_INDEXOUTOFDATE;
  const std::vector<FieldDef> keyFields = PrimaryKeyFields(table);
  std::vector<IndexedBlock> blocks;
  // A failure here concerns the table's own file, so its status is passed on and not turned into
  // an index status.
  if (DBIResult rc = ReadIndexedBlocks(tablePath, KeyWidth(keyFields), blocks);
      rc != DBIERR_NONE) {
    return rc;
  }
  return CheckIndexTree(*px, keyFields, blocks);
}

DBIResult WritePrimaryIndex(const std::filesystem::path& tablePath) {
  TableHeader table;
  if (DBIResult rc = ReadPlainKeyedHeader(tablePath, table); rc != DBIERR_NONE) return rc;
  const std::vector<FieldDef> keyFields = PrimaryKeyFields(table);
  const unsigned kw = KeyWidth(keyFields);
  std::vector<IndexedBlock> blocks;
  if (DBIResult rc = ReadIndexedBlocks(tablePath, kw, blocks); rc != DBIERR_NONE) return rc;

  const std::filesystem::path pxPath = CompanionPathFor(tablePath, "PX");
  FileHeaderLayout layout;
  layout.fileType = FileType::PrimaryIndex;
  layout.version = table.fileVersionID;
  layout.blockSizeCode = IndexBlockSizeCode(kw);
  TableHeader old;
  if (ReadTableHeader(pxPath, old) == DBIERR_NONE && old.blockSizeCode >= layout.blockSizeCode &&
      IsAllowedBlockSizeCode(old.blockSizeCode)) {
    layout.blockSizeCode = old.blockSizeCode;
  }
  layout.fields = keyFields;  // an index tree records no field names
  for (FieldDef& f : layout.fields) f.name.clear();
  const std::uint16_t codePage = table.textCodePage();
  // The name the table writer records in a .PX: the table's own.
  if (Utf8ToCodePage(tablePath.filename().string(), codePage, layout.tableName) != DBIERR_NONE) {
    layout.tableName.clear();
  }
  layout.sortOrderCode = table.sortOrderCode;
  layout.indexChangeCount = table.changeCount1;  // the .PX mirrors the table's change counter

  std::vector<BlockSummary> summary;
  for (const IndexedBlock& b : blocks) {
    summary.push_back(BlockSummary{b.number, b.firstKey.data(), b.count});
  }
  AtomicFile out;
  if (DBIResult rc = WriteIndexTreeFile(pxPath, layout, summary, kw, out); rc != DBIERR_NONE) {
    return rc;
  }
  return out.Commit();
}

}  // namespace engine::paradox
