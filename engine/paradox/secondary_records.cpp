#include "engine/paradox/secondary_records.h"

#include <algorithm>
#include <cstring>

#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

DBIResult ForEachIndexRecord(TableReader& table, const SecondaryLayout& layout,
                             const SecondaryIndexSpec& spec,
                             const std::function<void(std::uint8_t*, unsigned)>& visit,
                             bool& orderCertain) {
  const TableHeader& h = table.header();
  // The alpha fields among the indexed ones, by offset and width in the table record.
  std::vector<std::pair<unsigned, unsigned>> alpha;
  for (unsigned f : spec.fields) {
    if (h.fields[f].type != FieldType::Alpha) continue;
    alpha.emplace_back(table.fieldOffsets()[f], h.fields[f].size);
  }
  KeyOrderGuard guard(h.sortOrderName, spec.caseInsensitive);
  orderCertain = alpha.empty() || !guard.neverCertain();
  // Under a sort order that is byte order, no value can make the order uncertain.
  if (guard.alwaysCertain()) alpha.clear();

  const unsigned size = layout.recordSize(), rs = h.recordSize;
  std::vector<std::uint8_t> records(std::size_t(h.blockCapacity()) * size);
  std::uint64_t ordinal = 0;
  return table.ForEachBlock([&](const BlockView& b) {
    for (unsigned i = 0; i < b.recordCount; ++i) {
      const std::uint8_t* data = b.records + std::size_t(i) * rs;
      layout.MakeRecord(data, b.number, ordinal++, i, records.data() + std::size_t(i) * size);
      if (!orderCertain || alpha.empty()) continue;
      for (const auto& [offset, width] : alpha) {
        const char* text = reinterpret_cast<const char*>(data + offset);
        if (!guard.Accept(std::string_view(text, strnlen(text, width)))) {
          orderCertain = false;
          break;
        }
      }
    }
    visit(records.data(), b.recordCount);
    return true;
  });
}

DBIResult CollectIndexRecords(TableReader& table, const SecondaryLayout& layout,
                              const SecondaryIndexSpec& spec, IndexRecords& out,
                              bool& orderCertain) {
  out = IndexRecords{};
  out.size = layout.recordSize();
  out.bytes.reserve(std::size_t(table.header().numRecords) * out.size);
  return ForEachIndexRecord(
      table, layout, spec,
      [&](std::uint8_t* records, unsigned count) {
        out.bytes.insert(out.bytes.end(), records, records + std::size_t(count) * out.size);
        out.count += count;
      },
      orderCertain);
}

void SortIntoIndexOrder(IndexRecords& records, const SecondaryLayout& layout) {
  const std::size_t n = records.count;
  const unsigned size = records.size;
  if (n < 2) return;
  auto less = [&](const std::uint8_t* a, const std::uint8_t* b) {
    return layout.CompareIndexed(a, b) < 0;
  };
  // Runs of a few records sorted in place by insertion, then merged pairwise, back and forth
  // between the records and a buffer of their size. Both steps are stable.
  constexpr std::size_t kRun = 16;
  std::vector<std::uint8_t> held(size);
  for (std::size_t start = 0; start < n; start += kRun) {
    const std::size_t end = std::min(n, start + kRun);
    for (std::size_t i = start + 1; i < end; ++i) {
      std::size_t j = i;
      if (!less(records.at(i), records.at(j - 1))) continue;
      std::memcpy(held.data(), records.at(i), size);
      while (j > start && less(held.data(), records.at(j - 1))) --j;
      std::memmove(records.at(j + 1), records.at(j), (i - j) * size);
      std::memcpy(records.at(j), held.data(), size);
    }
  }
  std::vector<std::uint8_t> other(records.bytes.size());
  std::uint8_t* from = records.bytes.data();
  std::uint8_t* to = other.data();
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t left = 0; left < n; left += 2 * width) {
      const std::size_t mid = std::min(n, left + width), end = std::min(n, left + 2 * width);
      std::size_t a = left, b = mid, out = left;
      while (a < mid && b < end) {
        // The right record goes first only when it is strictly below: equal ones keep order.
        const bool right = less(from + b * size, from + a * size);
        std::memcpy(to + out++ * size, from + (right ? b++ : a++) * size, size);
      }
      std::memcpy(to + out * size, from + a * size, (mid - a) * size);
      out += mid - a;
      std::memcpy(to + out * size, from + b * size, (end - b) * size);
    }
    std::swap(from, to);
  }
  if (from != records.bytes.data()) records.bytes.swap(other);
}

}  // namespace engine::paradox
