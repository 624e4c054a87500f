#pragma once
// Index trees over a data file: the .Ynn/.YGn over an .X file and the .PX over a .DB, which
// have the same form (one level-1 entry per data block holding records: its first key, its
// number, its record count; upper levels over those). The one check of such a tree, for the
// verifier and the table's open alike. Checking a tree against the data file's blocks, and writing
// a primary index afresh from the table's chain, which is in key order whatever the sort order.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine::paradox {

// One block of the indexed data file, in chain order.
struct IndexedBlock {
  std::uint16_t number = 0;
  std::vector<std::uint8_t> firstKey;  // the key bytes of its first record
  unsigned count = 0;
};

// What a check of an index tree found: its status (DBIERR_NONE for a sound tree over the
// blocks, DBIERR_INDEXCORRUPT for a tree damaged in itself, DBIERR_INDEXOUTOFDATE for a sound
// tree over other blocks), what is wrong in the operator's words, and the data block concerned.
struct TreeVerdict {
  DBIResult status = DBIERR_NONE;
  std::string what;
  std::int64_t block = -1;
};

// Checks the tree file at `treePath`: its header (a tree file whose key fields have the types
// and sizes of `keyFields`), its chain, a walk from the root through exactly its number of
// levels visiting each block once, each upper entry's key and count against its child, its
// entry count, and, when `blocks` is given, the level-1 entries against the data file's blocks
// that hold records (one entry each, in chain order; an empty block has none). A tree of no
// levels and no entries is sound over blocks that hold no records.
TreeVerdict JudgeIndexTree(const std::filesystem::path& treePath,
                           const std::vector<FieldDef>& keyFields,
                           const std::vector<IndexedBlock>* blocks);

// The status of JudgeIndexTree over `blocks`.
DBIResult CheckIndexTree(const std::filesystem::path& treePath,
                         const std::vector<FieldDef>& keyFields,
                         const std::vector<IndexedBlock>& blocks);

// The primary index of a keyed table against its header: a .PX whose key fields and sort
// order are the table's. DBIERR_INDEXOUTOFDATE when they are not.
TreeVerdict JudgePrimaryIndexHeader(const TableHeader& table, const std::filesystem::path& pxPath);

// The blocks of a data file with the first `keyWidth` bytes of each block's first record.
// A damaged chain gives the reader's status.
DBIResult ReadIndexedBlocks(const std::filesystem::path& dataPath, unsigned keyWidth,
                            std::vector<IndexedBlock>& out);

// Checks a keyed table's .PX against its chain (DBIERR_INDEXCORRUPT when the .PX is missing).
DBIResult CheckPrimaryIndex(const std::filesystem::path& tablePath);

// Writes the .PX of a keyed table afresh from its chain, beside the table under a temporary
// name and then renamed into place. The old .PX's block size is kept when it can be read.
DBIResult WritePrimaryIndex(const std::filesystem::path& tablePath);

}  // namespace engine::paradox
