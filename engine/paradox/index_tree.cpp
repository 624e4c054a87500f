/*
 * Checks index trees against the data files they index, and writes a table's primary index afresh.
 * Both jobs start from ReadIndexedBlocks, which reduces the data file to one first key, number and
 * count per block that holds records. JudgeIndexTree loads the tree's blocks, walks them from the
 * root to collect the level-1 entries, and compares these with that list in chain order.
 * CheckPrimaryIndex puts a header comparison in front of this, and WritePrimaryIndex hands the
 * list to WriteIndexTreeFile and commits the result. Damage inside the tree is reported before any
 * mismatch with the data blocks.
 */
#include "engine/paradox/index_tree.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "engine/paradox/codepage.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/index_entry.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/table_reader.h"

namespace engine::paradox {

namespace {

unsigned KeyWidth(const std::vector<FieldDef>& fields) {
  unsigned w = 0;
  for (const FieldDef& f : fields) w += FieldWidth(f.type, f.size);
  return w;
}

// Names are left out of the comparison, since WritePrimaryIndex clears them in a tree's header.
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
  // The key is tested before the encryption, so an encrypted table without a key gives
  // DBIERR_NOTKEYED.
  if (!table.isKeyed()) return DBIERR_NOTKEYED;
  if (table.encrypted()) return DBIERR_PASSWORDPROTECTED;
  return DBIERR_NONE;
}

// The key is the leading run of the table's fields, which is why the first KeyWidth bytes of a
// record are its key. primaryKeyFields must not exceed the number of fields.
std::vector<FieldDef> PrimaryKeyFields(const TableHeader& table) {
  return {table.fields.begin(), table.fields.begin() + table.primaryKeyFields};
}

}  // namespace

DBIResult ReadIndexedBlocks(const std::filesystem::path& dataPath, unsigned keyWidth,
                            std::vector<IndexedBlock>& out) {
  out.clear();
  TableReader reader;
  if (DBIResult rc = reader.Open(dataPath); rc != DBIERR_NONE) return rc;
  // Keeps the key copy below inside the first record of each block.
  if (keyWidth > reader.header().recordSize) return DBIERR_INVALIDPARAM;
  return reader.ForEachBlock([&](const BlockView& b) {
    if (b.recordCount == 0) return true;  // an empty block has no entry in the tree
    IndexedBlock block;
    block.number = b.number;
    block.count = b.recordCount;
    // The key is copied because the reader is local to this function and the list outlives it. If
    // the walk fails midway, `out` keeps the blocks gathered so far, so callers must look at the
    // status first.
    block.firstKey.assign(b.records, b.records + keyWidth);
    out.push_back(std::move(block));
    return true;
  });
}

// Works in three stages: the header, the tree's own structure, then the comparison with `blocks`.
// A null `blocks` stops after the second stage.
TreeVerdict JudgeIndexTree(const std::filesystem::path& treePath,
                           const std::vector<FieldDef>& keyFields,
                           const std::vector<IndexedBlock>* blocks) {
  auto corrupt = [](std::string what) {
    return TreeVerdict{DBIERR_INDEXCORRUPT, std::move(what), -1};
  };
  auto outOfDate = [](std::string what, std::int64_t block = -1) {
    return TreeVerdict{DBIERR_INDEXOUTOFDATE, std::move(what), block};
  };
  TableReader reader;
  if (DBIResult rc = reader.Open(treePath); rc != DBIERR_NONE) {
    return corrupt(rc == DBIERR_TRUNCATED
                       ? "o arquivo é mais curto do que os blocos que o seu cabeçalho conta"
                       : "o seu cabeçalho é ilegível");
  }
  const TableHeader& h = reader.header();
  const unsigned kw = KeyWidth(keyFields);
  // Once this holds, the tree's record size equals entrySize, so the slicing of block bytes into
  // entries below is exact.
  if (!h.isIndexTree() || h.recordSize != kw + kIndexEntryWords) {
    return corrupt("o seu cabeçalho não é o de uma árvore de índice sobre esta chave");
  }
  // Equal widths do not prove equal keys: two fields in swapped order have the same total. Such a
  // tree may be whole in itself, so it counts as out of date and not as corrupt.
  if (!SameTypes(h.fields, keyFields)) {
    return outOfDate("o seu cabeçalho não corresponde à chave da tabela");
  }
  const unsigned entrySize = kw + kIndexEntryWords;

  // The chain gives blocks in file order while the walk jumps to them by number, so the entry
  // bytes of each block are copied into a map first. The walk's key pointers refer to these
  // copies, which stay unchanged until it ends.
  std::map<std::uint16_t, std::vector<std::uint8_t>> entries;
  const DBIResult walked = reader.ForEachBlock([&](const BlockView& b) {
    entries[b.number].assign(b.records, b.records + std::size_t(b.recordCount) * entrySize);
    return true;
  });
  if (walked != DBIERR_NONE) return corrupt("a sua cadeia de blocos está danificada");

  std::vector<IndexedBlock> leaves;
  // A tree of no levels is what BuildIndexTree yields for no data blocks. `leaves` stays empty, so
  // any data block that holds records is then reported as having no entry.
  if (h.indexLevels == 0) {
    if (h.numRecords != 0) return corrupt("o seu cabeçalho conta entradas sem níveis");
  } else {
    std::set<std::uint16_t> visited;
    std::uint64_t total = 0;
    // Visits a block at `level` (1 = its entries point into the data file); gives its first
    // key and the sum of its counts.
    std::function<bool(std::uint16_t, unsigned, const std::uint8_t*&, std::uint32_t&)> walk =
        [&](std::uint16_t number, unsigned level, const std::uint8_t*& firstKey,
            std::uint32_t& sum) {
          auto it = entries.find(number);
          // The insert fails for a number seen before, so a loop or a child shared by two parents
          // ends the walk; an unknown number ends it too.
          if (it == entries.end() || !visited.insert(number).second) return false;
          const std::vector<std::uint8_t>& bytes = it->second;
          const std::size_t n = bytes.size() / entrySize;
          if (n == 0) return false;
          total += n;
          sum = 0;
          firstKey = bytes.data();
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* e = bytes.data() + i * entrySize;
            const std::uint16_t child = DecodeIndexWord(e + kw);
            const std::uint16_t count = DecodeIndexWord(e + kw + 2);
            if (level == 1) {
              // Children are visited left to right, so the leaves gather in key order across
              // blocks, ready to be matched with the data chain.
              leaves.push_back(IndexedBlock{child, std::vector<std::uint8_t>(e, e + kw), count});
            } else {
              const std::uint8_t* childKey = nullptr;
              std::uint32_t childSum = 0;
              // Going down by exactly one level per step makes all branches the same depth, since
              // entries are taken as leaves at level 1 alone.
              if (!walk(child, level - 1, childKey, childSum)) return false;
              // An upper entry carries the first key of its child, which for higher levels is the
              // first key of the leftmost leaf under it.
              if (std::memcmp(childKey, e, kw) != 0) return false;
              // Counts of upper entries keep the low 16 bits of the records under them.
              if (count != static_cast<std::uint16_t>(childSum)) return false;
            }
            // Adds stored counts, which may already be cut to 16 bits. The comparison one level up
            // still holds because only the low 16 bits matter there: children of 40,000 and 30,000
            // records sum to 70,000, stored as 4,464.
            sum += count;
          }
          return true;
        };
    const std::uint8_t* rootKey = nullptr;
    std::uint32_t rootSum = 0;
    if (!walk(h.indexRoot, h.indexLevels, rootKey, rootSum)) {
      return corrupt("a sua árvore é incoerente");
    }
    // The walk enters each block once and only known ones, so a smaller visited set means the
    // chain holds blocks that no entry points to.
    if (visited.size() != entries.size()) {
      return corrupt("a sua árvore não alcança todos os seus blocos");
    }
    // The header counts the entries of all levels together, not just those at level 1.
    if (total != h.numRecords) return corrupt("o seu cabeçalho conta mal as entradas");
  }
  if (blocks == nullptr) return {};

  std::size_t li = 0;
  for (const IndexedBlock& want : *blocks) {
    // Lists from ReadIndexedBlocks hold no empty blocks; this covers lists that do, without using
    // up a leaf.
    if (want.count == 0) continue;
    if (li >= leaves.size()) return outOfDate("não tem entrada para o bloco de dados", want.number);
    const IndexedBlock& got = leaves[li++];
    // The entry's count has 16 bits, so the wanted count is cut the same way before comparing.
    if (got.number != want.number || got.count != static_cast<std::uint16_t>(want.count) ||
        got.firstKey != want.firstKey) {
      return outOfDate("não corresponde ao bloco de dados", want.number);
    }
  }
  if (li != leaves.size()) return outOfDate("aponta para blocos que a cadeia não tem");
  return {};
}

DBIResult CheckIndexTree(const std::filesystem::path& treePath,
                         const std::vector<FieldDef>& keyFields,
                         const std::vector<IndexedBlock>& blocks) {
  return JudgeIndexTree(treePath, keyFields, &blocks).status;
}

TreeVerdict JudgePrimaryIndexHeader(const TableHeader& table, const std::filesystem::path& pxPath) {
  TableHeader px;
  // Any failure to read the header, a missing file included, becomes DBIERR_INDEXCORRUPT rather
  // than the reader's own status.
  if (DBIResult rc = ReadTableHeader(pxPath, px, HeaderCheck::LayoutOnly); rc != DBIERR_NONE) {
    return {DBIERR_INDEXCORRUPT, "o seu cabeçalho é ilegível", -1};
  }
  if (px.fileType != FileType::PrimaryIndex) {
    return {DBIERR_INDEXCORRUPT, "o arquivo não é um índice primário", -1};
  }
  if (px.sortOrderCode != table.sortOrderCode) {
    return {DBIERR_INDEXOUTOFDATE, "a sua ordenação não é a da tabela", -1};
  }
  return {};
}

DBIResult CheckPrimaryIndex(const std::filesystem::path& tablePath) {
  TableHeader table;
  if (DBIResult rc = ReadPlainKeyedHeader(tablePath, table); rc != DBIERR_NONE) return rc;
  auto px = FindCompanion(tablePath, "PX");
  if (!px) return DBIERR_INDEXCORRUPT;
  // The header checks come before the table's blocks are read, so an index that fails them costs
  // no pass over the data.
  if (TreeVerdict v = JudgePrimaryIndexHeader(table, *px); v.status != DBIERR_NONE) {
    return v.status;
  }
  const std::vector<FieldDef> keyFields = PrimaryKeyFields(table);
  std::vector<IndexedBlock> blocks;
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
  // The old block size is reused when it is allowed and no smaller than the key needs: an old 4
  // with a computed 2 gives 4, an old 2 with a computed 4 gives 4. A missing or unreadable old
  // index leaves the computed size.
  if (ReadTableHeader(pxPath, old) == DBIERR_NONE && old.blockSizeCode >= layout.blockSizeCode &&
      IsAllowedBlockSizeCode(old.blockSizeCode)) {
    layout.blockSizeCode = old.blockSizeCode;
  }
  layout.fields = keyFields;  // an index tree records no field names
  for (FieldDef& f : layout.fields) f.name.clear();
  const std::uint16_t codePage = table.textCodePage();
  // The name the table writer records in a .PX: the table's own.
  if (Utf8ToCodePage(tablePath.filename().string(), codePage, layout.tableName) != DBIERR_NONE) {
    // A name that cannot be converted does not stop the rebuild; the header's name area is then
    // left as zeros.
    layout.tableName.clear();
  }
  layout.sortOrderCode = table.sortOrderCode;
  layout.indexChangeCount = table.changeCount1;  // the .PX mirrors the table's change counter

  std::vector<BlockSummary> summary;
  for (const IndexedBlock& b : blocks) {
    // Each summary entry points into the key bytes held by `blocks`, so that vector must stay
    // alive and unchanged until the tree is written.
    summary.push_back(BlockSummary{b.number, b.firstKey.data(), b.count});
  }
  AtomicFile out;
  if (DBIResult rc = WriteIndexTreeFile(pxPath, layout, summary, kw, out); rc != DBIERR_NONE) {
    return rc;
  }
  // The new file takes the place of the old .PX here; an earlier error returns with nothing
  // committed.
  return out.Commit();
}

}  // namespace engine::paradox
