// Builds secondary indexes over a generated table (1,000,000 records of the customer shape by
// default; the shape needs a Name, a City and a Day field) through TTable.AddIndex, beside
// reading the same keys and sorting them in memory with std::sort; then opens the table on
// each of its indexes, which checks each index against the records, beside reading the
// table's and the index's files. Each step runs in its own process, with its peak memory.
//
//   bench_build_index [RECORDS | --records N | --largest] [--block-kb K] [--shape NAME] [--runs R]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/access/dbtables.h"
#include "engine/paradox/table_reader.h"
#include "engine/access/table.h"

namespace {

using namespace engine::paradox;

// Where a field of the benchmark's table starts in a record, and its width.
struct FieldAt {
  unsigned offset = 0, width = 0;
};
FieldAt FindField(const TableSpec& spec, const std::string& name) {
  unsigned at = 0;
  for (const FieldDef& f : spec.fields) {
    const unsigned width = FieldWidth(f.type, f.size);
    if (f.name == name) return {at, width};
    at += width;
  }
  bench::Fail("the record shape has no field " + name);
}

// Sorts keys of `Width` bytes as values, in place.
template <unsigned Width>
void SortKeys(std::vector<std::uint8_t>& keys) {
  using Key = std::array<std::uint8_t, Width>;
  static_assert(sizeof(Key) == Width);
  std::vector<Key> values(keys.size() / Width);
  std::memcpy(values.data(), keys.data(), keys.size());
  std::sort(values.begin(), values.end());
  std::memcpy(keys.data(), values.data(), keys.size());
}

// The composite keys (City then Name) of every record, read along the chain, then sorted in
// memory.
std::uint64_t SortKeysInMemory(const std::filesystem::path& db, const TableSpec& spec, bool sort) {
  const FieldAt city = FindField(spec, "City"), name = FindField(spec, "Name");
  const unsigned width = city.width + name.width;
  TableReader reader;
  if (reader.Open(db) != engine::DBIERR_NONE) std::exit(1);
  std::vector<std::uint8_t> keys;
  keys.reserve(std::size_t(reader.header().numRecords) * width);
  auto status = reader.ForEachRecord([&](const RecordView& r) {
    keys.insert(keys.end(), r.data + city.offset, r.data + city.offset + city.width);
    keys.insert(keys.end(), r.data + name.offset, r.data + name.offset + name.width);
    return true;
  });
  if (status != engine::DBIERR_NONE) std::exit(1);
  const std::size_t count = keys.size() / width;
  if (sort) {
    switch (width) {
      case 70: SortKeys<70>(keys); break;    // customer: A30 + A40
      case 120: SortKeys<120>(keys); break;  // wide: A40 + A80
      default: bench::Fail("no in-memory sort for keys of " + std::to_string(width) + " bytes");
    }
  }
  return count == 0 ? 0 : keys.front() + keys[keys.size() - width] + count;
}

// Runs in a child of Measure, which has no handler of its own, so an exception is printed here and
// becomes exit code 1. Measure then clears ok and Print shows the step as FAILED.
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
    // The index is chosen before Open, so the check of that index falls inside the measured time.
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
  const bench::Options options = bench::Options::Parse(argc, argv, 1000000);
  const std::uint64_t records = bench::RecordsFor(options);
  const TableSpec spec = bench::ShapeSpec(options.shape, options.blockKB);
  bench::ScratchFolder scratch;
  const auto db = scratch.path / "BENCH.DB";

  bench::WriteBenchTableOrFail(db, options, records, bench::KeyOrder::Shuffled);
  const std::uint64_t bytes = std::filesystem::file_size(db);
  std::printf("table: %llu bytes\n", static_cast<unsigned long long>(bytes));

  const int runs = options.runs;
  SortKeysInMemory(db, spec, false);  // the same page cache for every step
  const bench::Figures read = bench::MeasureMedian([&] { return SortKeysInMemory(db, spec, false); }, runs);
  const bench::Figures sorted = bench::MeasureMedian([&] { return SortKeysInMemory(db, spec, true); }, runs);
  // Each index is built once: a second AddIndex of the same index would be refused.
  const bench::Figures composite = bench::Measure([&] { return AddIndex(db, "ByCityName", "City;Name"); });
  const bench::Figures single = bench::Measure([&] { return AddIndex(db, "Day", "Day"); });
  bench::Print("read keys into memory", read, records, bytes);
  bench::Print("read keys + std::sort", sorted, records, bytes);
  bench::Print("AddIndex City;Name (.XG0)", composite, records, bytes, &sorted);
  bench::Print("AddIndex Day (.X04)", single, records, bytes, &sorted);

  // Opening on an index reads the table and the index's files: the plain read of those is its
  // floor.
  auto filesOf = [&](const char* x, const char* y) {
    return std::vector<std::filesystem::path>{db, scratch.path / x, scratch.path / y};
  };
  const auto compositeFiles = filesOf("BENCH.XG0", "BENCH.YG0");
  const auto singleFiles = filesOf("BENCH.X04", "BENCH.Y04");
  for (const auto* files : {&compositeFiles, &singleFiles}) {
    for (const auto& f : *files) {
      if (!std::filesystem::exists(f)) bench::Fail("AddIndex wrote no " + f.filename().string());
    }
  }
  const bench::Figures plainComposite = bench::MeasureMedian([&] { return bench::PlainRead(compositeFiles); }, runs);
  const bench::Figures plainSingle = bench::MeasureMedian([&] { return bench::PlainRead(singleFiles); }, runs);
  const bench::Figures primary = bench::MeasureMedian([&] { return OpenOn(db, ""); }, runs);
  const bench::Figures openComposite = bench::MeasureMedian([&] { return OpenOn(db, "ByCityName"); }, runs);
  const bench::Figures openSingle = bench::MeasureMedian([&] { return OpenOn(db, "Day"); }, runs);
  bench::Print("plain read (.DB, .XG0, .YG0)", plainComposite, records, bench::TotalSize(compositeFiles));
  bench::Print("plain read (.DB, .X04, .Y04)", plainSingle, records, bench::TotalSize(singleFiles));
  bench::Print("Open on the primary index", primary, records, bytes, &read);
  bench::Print("Open on ByCityName", openComposite, records, bench::TotalSize(compositeFiles), &plainComposite);
  bench::Print("Open on Day", openSingle, records, bench::TotalSize(singleFiles), &plainSingle);
  if (!read.ok || !sorted.ok || !composite.ok || !single.ok || !primary.ok || !openComposite.ok ||
      !openSingle.ok || !plainComposite.ok || !plainSingle.ok) {
    bench::Fail("a step failed");
  }
  return 0;
}
