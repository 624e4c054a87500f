#pragma once
// The .X records a table's records give for one secondary index, in chain order, and whether
// byte order is certain to be the index's order for them.
#include <cstdint>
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

// Reads every record of the open table and makes its .X record. `orderCertain` tells whether
// the alpha values of the indexed fields may be ordered by their bytes under the table's sort
// order (always for an index without alpha fields; never for a case-insensitive one over alpha
// fields, whose case folding is not known). A damaged chain gives the reader's status.
DBIResult CollectIndexRecords(TableReader& table, const SecondaryLayout& layout,
                              const SecondaryIndexSpec& spec, IndexRecords& out,
                              bool& orderCertain);

// Positions 0..count-1 of `records` in the index's order: by the indexed fields, records with
// equal ones in chain order.
std::vector<std::uint32_t> IndexOrder(const IndexRecords& records, const SecondaryLayout& layout);

}  // namespace engine::paradox
