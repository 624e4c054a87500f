#include "engine/paradox/secondary_records.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

DBIResult CollectIndexRecords(TableReader& table, const SecondaryLayout& layout,
                              const SecondaryIndexSpec& spec, IndexRecords& out,
                              bool& orderCertain) {
  const TableHeader& h = table.header();
  out = IndexRecords{};
  out.size = layout.recordSize();
  out.bytes.reserve(std::size_t(h.numRecords) * out.size);

  // The alpha fields among the indexed ones, by offset and width in the table record.
  std::vector<std::pair<unsigned, unsigned>> alpha;
  for (unsigned f : spec.fields) {
    if (h.fields[f].type != FieldType::Alpha) continue;
    alpha.emplace_back(table.fieldOffsets()[f], h.fields[f].size);
  }
  KeyOrderGuard guard(h.sortOrderName, spec.caseInsensitive);
  orderCertain = alpha.empty() || !guard.neverCertain();

  DBIResult rc = table.ForEachRecord([&](const RecordView& r) {
    const std::size_t at = out.bytes.size();
    out.bytes.resize(at + out.size);
    layout.MakeRecord(r.data, r.block, r.ordinal, r.indexInBlock, out.bytes.data() + at);
    ++out.count;
    if (orderCertain) {
      for (const auto& [offset, width] : alpha) {
        const char* text = reinterpret_cast<const char*>(r.data + offset);
        if (!guard.Accept(std::string_view(text, strnlen(text, width)))) {
          orderCertain = false;
          break;
        }
      }
    }
    return true;
  });
  return rc;
}

std::vector<std::uint32_t> IndexOrder(const IndexRecords& records, const SecondaryLayout& layout) {
  std::vector<std::uint32_t> order(records.count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    int c = layout.CompareIndexed(records.at(a), records.at(b));
    return c != 0 ? c < 0 : a < b;
  });
  return order;
}

}  // namespace engine::paradox
