#pragma once
// The .X records a table's records give for one secondary index, in chain order, and whether
// byte order is certain to be the index's order for them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/paradox/secondary_index.h"
#include "engine/paradox/table_reader.h"
#include "engine/status.h"

namespace engine::paradox {

struct IndexRecords {
  std::vector<std::uint8_t> bytes;
  unsigned size = 0;  // bytes per record
  std::size_t count = 0;
  const std::uint8_t* at(std::size_t i) const { return bytes.data() + i * size; }
  std::uint8_t* at(std::size_t i) { return bytes.data() + i * size; }
};

// Reads every record of the open table and hands the .X records of each data block to
// `visit(records, count)` (`count` records of layout.recordSize() bytes, valid, and open to
// change, during the call). `orderCertain` tells whether the alpha values of the indexed fields
// may be ordered by their bytes under the table's sort order (always for an index without
// alpha fields; never for a case-insensitive one over alpha fields, whose case folding is not
// known). A damaged chain gives the reader's status.
DBIResult ForEachIndexRecord(TableReader& table, const SecondaryLayout& layout,
                             const SecondaryIndexSpec& spec,
                             const std::function<void(std::uint8_t*, unsigned)>& visit,
                             bool& orderCertain);

// The same, every record gathered into `out`.
DBIResult CollectIndexRecords(TableReader& table, const SecondaryLayout& layout,
                              const SecondaryIndexSpec& spec, IndexRecords& out,
                              bool& orderCertain);

// Puts the records themselves in the index's order: by the indexed fields, records with equal
// ones in the order they were gathered (chain order). A stable merge sort of the fixed-size
// records, with a buffer of their size beside them.
void SortIntoIndexOrder(IndexRecords& records, const SecondaryLayout& layout);

}  // namespace engine::paradox
