#include "engine/paradox/secondary_check.h"

#include <algorithm>
#include <cstring>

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

// Whether two lists hold the same records, each as often, in any order.
bool SameSets(const IndexRecords& a, const IndexRecords& b) {
  if (a.count != b.count || a.size != b.size) return false;
  auto byBytes = [](const IndexRecords& r) {
    std::vector<std::uint32_t> order(r.count);
    for (std::uint32_t i = 0; i < r.count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      return std::memcmp(r.at(x), r.at(y), r.size) < 0;
    });
    return order;
  };
  const std::vector<std::uint32_t> oa = byBytes(a), ob = byBytes(b);
  for (std::size_t i = 0; i < oa.size(); ++i) {
    if (std::memcmp(a.at(oa[i]), b.at(ob[i]), a.size) != 0) return false;
  }
  return true;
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

  IndexRecords expected;
  bool certain = false;
  if (DBIResult rc = CollectIndexRecords(table, layout, index.spec, expected, certain);
      rc != DBIERR_NONE) {
    return rc;
  }

  // The .X records along its chain, in order where the order is certain, and its blocks for
  // the tree check.
  IndexRecords actual;
  actual.size = layout.recordSize();
  actual.bytes.reserve(std::size_t(xh.numRecords) * actual.size);
  std::vector<IndexedBlock> blocks;
  bool ordered = true;
  DBIResult rc = x.ForEachBlock([&](const BlockView& b) {
    IndexedBlock block;
    block.number = b.number;
    block.count = b.recordCount;
    block.firstKey.assign(b.records, b.records + layout.keyWidth());
    blocks.push_back(std::move(block));
    for (unsigned i = 0; i < b.recordCount; ++i) {
      const std::uint8_t* rec = b.records + std::size_t(i) * actual.size;
      if (certain && actual.count > 0 &&
          layout.CompareIndexed(actual.at(actual.count - 1), rec) > 0) {
        ordered = false;
      }
      actual.bytes.insert(actual.bytes.end(), rec, rec + actual.size);
      ++actual.count;
    }
    return true;
  });
  if (rc != DBIERR_NONE) return DBIERR_INDEXCORRUPT;
  if (!ordered) return DBIERR_INDEXCORRUPT;

  if (index.spec.unique && certain) {
    for (std::size_t i = 1; i < actual.count; ++i) {
      if (layout.CompareIndexed(actual.at(i - 1), actual.at(i)) == 0) return DBIERR_INDEXCORRUPT;
    }
  }

  for (std::size_t i = 0; i < expected.count; ++i) layout.Normalize(expected.at(i));
  for (std::size_t i = 0; i < actual.count; ++i) layout.Normalize(actual.at(i));
  // Where the order is certain, an index written as the engine writes it holds the records in
  // exactly the order the engine would give them; any other index is compared as a set.
  bool matched = false;
  if (certain && expected.count == actual.count) {
    const std::vector<std::uint32_t> order = IndexOrder(expected, layout);
    matched = true;
    for (std::size_t i = 0; i < order.size() && matched; ++i) {
      matched = std::memcmp(actual.at(i), expected.at(order[i]), actual.size) == 0;
    }
  }
  if (!matched && !SameSets(expected, actual)) return DBIERR_INDEXOUTOFDATE;

  std::vector<FieldDef> keyFields(layout.fields().begin(),
                                  layout.fields().begin() + layout.keyFieldCount());
  return CheckIndexTree(index.tree, keyFields, blocks);
}

}  // namespace engine::paradox
