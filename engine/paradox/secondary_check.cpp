#include "engine/paradox/secondary_check.h"

#include <algorithm>
#include <cstring>

#include "engine/paradox/record_digest.h"
#include "engine/paradox/secondary_records.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/table_reader.h"

namespace engine::paradox {

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Adds `count` .X records, each of the layout's size, by the bytes that decide soundness.
void Digest(const SecondaryLayout& layout, const std::uint8_t* records, unsigned count,
            RecordDigest& digest) {
  digest.AddRecords(records, count, layout.recordSize(), layout.certainWidth());
}

}  // namespace

DBIResult CheckSecondaryIndex(const std::filesystem::path& tablePath, const SecondaryIndex& index) {
  TableReader table;
  if (DBIResult rc = table.Open(tablePath); rc != DBIERR_NONE) return rc;
  const TableHeader& h = table.header();
  if (h.encrypted()) return DBIERR_PASSWORDPROTECTED;
  if (index.data.empty() || index.tree.empty() || index.headerStatus != DBIERR_NONE) {
    return DBIERR_INDEXCORRUPT;
  }
  SecondaryLayout layout;
  if (layout.Init(h, index.spec) != DBIERR_NONE) return DBIERR_INDEXOUTOFDATE;

  TableReader x;
  if (x.Open(index.data) != DBIERR_NONE) return DBIERR_INDEXCORRUPT;
  const TableHeader& xh = x.header();
  if (xh.recordSize != layout.recordSize() || xh.fields.size() != layout.fields().size() ||
      xh.primaryKeyFields != layout.keyFieldCount()) {
    return DBIERR_INDEXOUTOFDATE;
  }
  for (std::size_t i = 0; i < xh.fields.size(); ++i) {
    if (xh.fields[i].type != layout.fields()[i].type ||
        xh.fields[i].size != layout.fields()[i].size) {
      return DBIERR_INDEXOUTOFDATE;
    }
  }
  if (!EqualsNoCase(xh.sortOrderName, h.sortOrderName) || xh.sortOrderCode != h.sortOrderCode) {
    return DBIERR_INDEXOUTOFDATE;
  }
  if (xh.numRecords != h.numRecords) return DBIERR_INDEXOUTOFDATE;

  // The records the table gives, as a digest of the bytes that decide: one pass, whatever
  // the table's size.
  RecordDigest expected;
  bool certain = false;
  if (DBIResult rc = ForEachIndexRecord(
          table, layout, index.spec,
          [&](std::uint8_t* records, unsigned count) { Digest(layout, records, count, expected); },
          certain);
      rc != DBIERR_NONE) {
    return rc;
  }

  // The .X records along its chain, in one pass: in order (each against the one before) where
  // the order is certain, no two equal in a unique index, digested as the table's were; and
  // its blocks for the tree check.
  const unsigned size = layout.recordSize();
  RecordDigest actual;
  std::vector<IndexedBlock> blocks;
  std::vector<std::uint8_t> previous(size);
  bool hasPrevious = false, ordered = true;
  DBIResult rc = x.ForEachBlock([&](const BlockView& b) {
    IndexedBlock block;
    block.number = b.number;
    block.count = b.recordCount;
    block.firstKey.assign(b.records, b.records + layout.keyWidth());
    blocks.push_back(std::move(block));
    for (unsigned i = 0; i < b.recordCount && certain && ordered; ++i) {
      const std::uint8_t* rec = b.records + std::size_t(i) * size;
      if (i > 0 || hasPrevious) {
        const int c = layout.CompareIndexed(i > 0 ? rec - size : previous.data(), rec);
        ordered = c < 0 || (c == 0 && !index.spec.unique);
      }
    }
    if (!ordered) return false;
    Digest(layout, b.records, b.recordCount, actual);
    if (b.recordCount > 0) {
      std::memcpy(previous.data(), b.records + std::size_t(b.recordCount - 1) * size, size);
      hasPrevious = true;
    }
    return ordered;
  });
  if (rc != DBIERR_NONE || !ordered) return DBIERR_INDEXCORRUPT;
  // Equal digests: the same records, each as often. Different ones: the index no longer
  // holds what the table's records give.
  if (!(actual == expected)) return DBIERR_INDEXOUTOFDATE;

  std::vector<FieldDef> keyFields(layout.fields().begin(),
                                  layout.fields().begin() + layout.keyFieldCount());
  return CheckIndexTree(index.tree, keyFields, blocks);
}

}  // namespace engine::paradox
