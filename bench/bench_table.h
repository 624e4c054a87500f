#pragma once
// The tables the benchmarks share, keyed on a long integer, in one of a few record shapes,
// and the plain sequential read they are measured against.
//
//   customer  101 bytes: Id I, Name A40, Amount N, Day D, City A30, Price $, Qty S, Paid L,
//             At T (the default)
//   narrow    18 bytes: Id I, Qty S, Day D, Amount N
//   wide      496 bytes: Id I, Name A80, Street A120, City A40, Notes A240, Amount N, Day D
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/paradox/table_writer.h"

namespace bench {

inline engine::paradox::TableSpec ShapeSpec(const std::string& shape, unsigned blockKB) {
  using namespace engine::paradox;
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = blockKB;
  spec.keyFieldCount = 1;
  if (shape == "customer") {
    spec.fields = {MakeField("Id", FieldType::Long),        MakeField("Name", FieldType::Alpha, 40),
                   MakeField("Amount", FieldType::Number),  MakeField("Day", FieldType::Date),
                   MakeField("City", FieldType::Alpha, 30), MakeField("Price", FieldType::Money),
                   MakeField("Qty", FieldType::Short),      MakeField("Paid", FieldType::Logical),
                   MakeField("At", FieldType::Time)};
  } else if (shape == "narrow") {
    spec.fields = {MakeField("Id", FieldType::Long), MakeField("Qty", FieldType::Short),
                   MakeField("Day", FieldType::Date), MakeField("Amount", FieldType::Number)};
  } else if (shape == "wide") {
    spec.fields = {MakeField("Id", FieldType::Long),          MakeField("Name", FieldType::Alpha, 80),
                   MakeField("Street", FieldType::Alpha, 120), MakeField("City", FieldType::Alpha, 40),
                   MakeField("Notes", FieldType::Alpha, 240), MakeField("Amount", FieldType::Number),
                   MakeField("Day", FieldType::Date)};
  } else {
    Fail("unknown record shape " + shape + " (customer, narrow, wide)");
  }
  return spec;
}

inline unsigned RecordSize(const engine::paradox::TableSpec& spec) {
  unsigned size = 0;
  for (const auto& f : spec.fields) size += engine::paradox::FieldWidth(f.type, f.size);
  return size;
}

// The records 65,535 full data blocks hold: the largest table the format allows.
inline std::uint64_t LargestTableRecords(const engine::paradox::TableSpec& spec) {
  return std::uint64_t(0xFFFF) * ((spec.blockSizeKB * 1024u - 6u) / RecordSize(spec));
}

// The records a benchmark's options ask for.
inline std::uint64_t RecordsFor(const Options& o) {
  const engine::paradox::TableSpec spec = ShapeSpec(o.shape, o.blockKB);  // fails on an unknown shape
  return o.largest ? LargestTableRecords(spec) : o.records;
}

// Ascending: the keys come in key order. Shuffled: a permutation of 1..records, so that the
// writer has to sort.
enum class KeyOrder { Ascending, Shuffled };

// Writes the table of the options' shape with `records` records. Names are a permutation of
// the records, so that an index over them has to sort; cities repeat.
inline bool WriteBenchTable(const std::filesystem::path& db, const Options& o,
                            std::uint64_t records, KeyOrder order) {
  using namespace engine::paradox;
  const TableSpec spec = ShapeSpec(o.shape, o.blockKB);
  TableWriter writer;
  if (writer.Create(db, spec, IfExists::Replace) != engine::DBIERR_NONE) return false;
  static const char* cities[] = {"SAO PAULO", "RIO DE JANEIRO", "BELO HORIZONTE", "CURITIBA",
                                 "RECIFE",    "PORTO ALEGRE",   "SALVADOR",       "MANAUS"};
  std::vector<Value> row(spec.fields.size());
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::uint64_t key = order == KeyOrder::Ascending ? i : (i * 7919) % records;
    const auto id = Value::Int(static_cast<std::int64_t>(key) + 1);
    const auto name = Value::Bytes("CLIENTE " + std::to_string((i * 104729) % records));
    const auto amount = Value::Double(static_cast<double>(i % 9973) * 0.25);
    const auto day = Value::Int(730000 + static_cast<std::int64_t>((i * 13) % 5000));
    const auto city = Value::Bytes(cities[(i * 31) % 8]);
    if (o.shape == "customer") {
      row = {id, name, amount, day, city,
             Value::Double(static_cast<double>(i % 1000) + 0.5),
             Value::Int(static_cast<std::int64_t>(i % 30000)), Value::Bool(i % 2 == 0),
             Value::Int(static_cast<std::int64_t>(i % 86400000))};
    } else if (o.shape == "narrow") {
      row = {id, Value::Int(static_cast<std::int64_t>(i % 30000)), day, amount};
    } else {
      row = {id, name, Value::Bytes("RUA " + std::to_string(i % 7717) + ", CENTRO"), city,
             Value::Bytes(std::string(20 + i % 200, 'x')), amount, day};
    }
    if (writer.Append(row) != engine::DBIERR_NONE) return false;
  }
  return writer.Finish() == engine::DBIERR_NONE;
}

// Writes the options' table in a child process, so that the steps measured after it start
// from a small process; fails the benchmark when it cannot be written.
inline void WriteBenchTableOrFail(const std::filesystem::path& db, const Options& o,
                                  std::uint64_t records, KeyOrder order) {
  std::printf("writing a level-7 keyed %s table of %llu records in %u KB blocks...\n",
              o.shape.c_str(), static_cast<unsigned long long>(records), o.blockKB);
  std::fflush(stdout);
  const Figures written =
      Measure([&] { return WriteBenchTable(db, o, records, order) ? 1ull : (std::exit(1), 0ull); });
  if (!written.ok) Fail("the table could not be written");
  std::printf("  written in %.3f s, peak %ld KiB\n", written.seconds, written.peakKiB);
}

// Reads each file in 1 MiB chunks, touching one byte in 64 so the reads cannot be skipped.
inline std::uint64_t PlainRead(const std::vector<std::filesystem::path>& files) {
  std::vector<unsigned char> buffer(1 << 20);
  std::uint64_t sum = 0;
  for (const auto& path : files) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(1);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
      for (ssize_t i = 0; i < n; i += 64) sum += buffer[i];
    }
    close(fd);
  }
  return sum;
}

inline std::uint64_t TotalSize(const std::vector<std::filesystem::path>& files) {
  std::uint64_t bytes = 0;
  for (const auto& f : files) bytes += std::filesystem::file_size(f);
  return bytes;
}

}  // namespace bench
