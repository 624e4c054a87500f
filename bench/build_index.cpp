// Builds secondary indexes over a generated table of about 100-byte records (1,000,000 by
// default) through TTable.AddIndex, beside reading the same keys and sorting them in memory
// with std::sort; then opens the table on each of its indexes, which checks each index
// against the records. Each step runs in its own process, with its peak memory.
//
//   bench_build_index [RECORDS]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/access/dbtables.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"
#include "engine/access/table.h"

namespace {

using namespace engine::paradox;

// City (A30) then Name (A40): the key of the composite index, 70 bytes.
constexpr unsigned kNameAt = 4, kNameWidth = 40, kCityAt = 44, kCityWidth = 30;
using CompositeKey = std::array<std::uint8_t, kCityWidth + kNameWidth>;

TableSpec BenchSpec() {
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 4;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long),       MakeField("Name", FieldType::Alpha, 40),
                 MakeField("City", FieldType::Alpha, 30), MakeField("Amount", FieldType::Number),
                 MakeField("Day", FieldType::Date),       MakeField("Price", FieldType::Money),
                 MakeField("Qty", FieldType::Short),      MakeField("Paid", FieldType::Logical)};
  return spec;
}

bool WriteTable(const std::filesystem::path& db, std::uint64_t records) {
  TableWriter writer;
  if (writer.Create(db, BenchSpec(), IfExists::Replace) != engine::DBIERR_NONE) return false;
  static const char* cities[] = {"SAO PAULO", "RIO DE JANEIRO", "BELO HORIZONTE", "CURITIBA",
                                 "RECIFE",    "PORTO ALEGRE",   "SALVADOR",       "MANAUS"};
  for (std::uint64_t i = 0; i < records; ++i) {
    std::vector<Value> row{Value::Int(static_cast<std::int64_t>((i * 7919) % records) + 1),
                           Value::Bytes("CLIENTE " + std::to_string((i * 104729) % records)),
                           Value::Bytes(cities[(i * 31) % 8]),
                           Value::Double(static_cast<double>(i % 9973) * 0.25),
                           Value::Int(730000 + static_cast<std::int64_t>((i * 13) % 5000)),
                           Value::Double(static_cast<double>(i % 1000) + 0.5),
                           Value::Int(static_cast<std::int64_t>(i % 30000)),
                           Value::Bool(i % 2 == 0)};
    if (writer.Append(row) != engine::DBIERR_NONE) return false;
  }
  return writer.Finish() == engine::DBIERR_NONE;
}

// The composite keys of every record, read along the chain, then sorted in memory.
std::uint64_t SortKeysInMemory(const std::filesystem::path& db, bool sort) {
  TableReader reader;
  if (reader.Open(db) != engine::DBIERR_NONE) std::exit(1);
  std::vector<CompositeKey> keys;
  keys.reserve(reader.header().numRecords);
  auto status = reader.ForEachRecord([&](const RecordView& r) {
    CompositeKey k;
    std::memcpy(k.data(), r.data + kCityAt, kCityWidth);
    std::memcpy(k.data() + kCityWidth, r.data + kNameAt, kNameWidth);
    keys.push_back(k);
    return true;
  });
  if (status != engine::DBIERR_NONE) std::exit(1);
  if (sort) std::sort(keys.begin(), keys.end());
  return keys.empty() ? 0 : keys.front()[0] + keys.back()[0] + keys.size();
}

std::uint64_t AddIndex(const std::filesystem::path& db, const char* name, const char* fields) {
  try {
    engine::TTable table;
    table.SetTableName(db.string());
    table.AddIndex(name, fields, {});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(1);
  }
  return 1;
}

std::uint64_t OpenOn(const std::filesystem::path& db, const char* index) {
  try {
    engine::TTable table;
    table.SetTableName(db.string());
    table.SetIndexName(index);
    table.Open();
    table.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(1);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  bench::ScratchFolder scratch;
  const auto db = scratch.path / "BENCH.DB";

  std::printf("writing a level-7 keyed table of %llu records...\n",
              static_cast<unsigned long long>(records));
  // Written in a child of its own, so that the measured steps start from a small process.
  bench::Figures written = bench::Measure([&] { return WriteTable(db, records) ? 1ull : 0ull; });
  if (!written.ok || written.checksum != 1) return 1;
  const std::uint64_t bytes = std::filesystem::file_size(db);
  std::printf("table: %llu bytes\n", static_cast<unsigned long long>(bytes));

  SortKeysInMemory(db, false);  // the same page cache for every step
  bench::Figures read = bench::Measure([&] { return SortKeysInMemory(db, false); });
  bench::Figures sorted = bench::Measure([&] { return SortKeysInMemory(db, true); });
  bench::Figures composite = bench::Measure([&] { return AddIndex(db, "ByCityName", "City;Name"); });
  bench::Figures single = bench::Measure([&] { return AddIndex(db, "Day", "Day"); });
  bench::Print("read keys into memory", read, records, bytes);
  bench::Print("read keys + std::sort", sorted, records, bytes);
  bench::Print("AddIndex City;Name (.XG0)", composite, records, bytes, &sorted);
  bench::Print("AddIndex Day (.X05)", single, records, bytes, &sorted);

  bench::Figures primary = bench::Measure([&] { return OpenOn(db, ""); });
  bench::Figures openComposite = bench::Measure([&] { return OpenOn(db, "ByCityName"); });
  bench::Figures openSingle = bench::Measure([&] { return OpenOn(db, "Day"); });
  bench::Print("Open on the primary index", primary, records, bytes, &read);
  bench::Print("Open on ByCityName", openComposite, records, bytes, &read);
  bench::Print("Open on Day", openSingle, records, bytes, &read);
  return read.ok && sorted.ok && composite.ok && single.ok && primary.ok && openComposite.ok &&
                 openSingle.ok
             ? 0
             : 1;
}
