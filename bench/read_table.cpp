// Reads every record of a generated table of about 100-byte records (1,000,000 by default),
// through the engine, beside a plain sequential read of the same file and beside pxlib
// reading the same records; each step in its own process, with its peak memory.
//
//   bench_read_table [RECORDS]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"

extern "C" {  // pxlib's header declares no C linkage of its own
#include <paradox.h>
}

namespace {

using namespace engine::paradox;

TableSpec BenchSpec() {
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 4;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long),       MakeField("Name", FieldType::Alpha, 40),
                 MakeField("Amount", FieldType::Number), MakeField("Day", FieldType::Date),
                 MakeField("City", FieldType::Alpha, 30), MakeField("Price", FieldType::Money),
                 MakeField("Qty", FieldType::Short),      MakeField("Paid", FieldType::Logical),
                 MakeField("At", FieldType::Time)};
  return spec;
}

bool WriteTable(const std::filesystem::path& db, std::uint64_t records) {
  TableWriter writer;
  if (writer.Create(db, BenchSpec(), IfExists::Replace) != engine::DBIERR_NONE) return false;
  static const char* cities[] = {"SAO PAULO", "RIO DE JANEIRO", "BELO HORIZONTE", "CURITIBA"};
  for (std::uint64_t i = 0; i < records; ++i) {
    std::vector<Value> row{
        Value::Int(static_cast<std::int64_t>((i * 7919) % records) + 1),
        Value::Bytes("CLIENTE " + std::to_string(i)),
        Value::Double(i * 0.25),
        Value::Int(730000 + static_cast<std::int64_t>(i % 5000)),
        Value::Bytes(cities[i % 4]),
        Value::Double(static_cast<double>(i % 1000) + 0.5),
        Value::Int(static_cast<std::int64_t>(i % 30000)),
        Value::Bool(i % 2 == 0),
        Value::Int(static_cast<std::int64_t>(i % 86400000))};
    if (writer.Append(row) != engine::DBIERR_NONE) return false;
  }
  return writer.Finish() == engine::DBIERR_NONE;
}

std::uint64_t PlainRead(const std::filesystem::path& db) {
  int fd = open(db.c_str(), O_RDONLY);
  if (fd < 0) std::exit(1);
  std::vector<unsigned char> buffer(1 << 20);
  std::uint64_t sum = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    for (ssize_t i = 0; i < n; i += 64) sum += buffer[i];
  }
  close(fd);
  return sum;
}

// Every record along the block chain, its bytes touched but not decoded.
std::uint64_t EngineWalk(const std::filesystem::path& db) {
  TableReader reader;
  if (reader.Open(db) != engine::DBIERR_NONE) std::exit(1);
  std::uint64_t sum = 0;
  auto status = reader.ForEachRecord([&](const RecordView& record) {
    sum += record.data[0] + record.data[reader.header().recordSize - 1];
    return true;
  });
  if (status != engine::DBIERR_NONE) std::exit(1);
  return sum;
}

// Every record along the chain, every field decoded into values.
std::uint64_t EngineRead(const std::filesystem::path& db) {
  TableReader reader;
  if (reader.Open(db) != engine::DBIERR_NONE) std::exit(1);
  std::vector<Value> values;
  std::uint64_t sum = 0;
  auto status = reader.ForEachRecord([&](const RecordView& record) {
    values.clear();
    if (reader.DecodeRecord(record.data, values) != engine::DBIERR_NONE) std::exit(1);
    sum += static_cast<std::uint64_t>(values[0].as_int());
    return true;
  });
  if (status != engine::DBIERR_NONE) std::exit(1);
  return sum;
}

std::uint64_t PxlibRead(const std::filesystem::path& db) {
  FILE* file = std::fopen(db.c_str(), "rb");
  if (!file) std::exit(1);
  pxdoc_t* doc = PX_new();
  if (!doc || PX_open_fp(doc, file) < 0) std::exit(1);
  int count = PX_get_num_records(doc);
  int fields = PX_get_num_fields(doc);
  std::uint64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    pxval_t** values = PX_retrieve_record(doc, i);
    if (!values) std::exit(1);
    if (!values[0]->isnull) sum += static_cast<std::uint64_t>(values[0]->value.lval);
    for (int f = 0; f < fields; ++f) {
      if (values[f]->type == pxfAlpha && values[f]->value.str.val) doc->free(doc, values[f]->value.str.val);
      doc->free(doc, values[f]);
    }
    doc->free(doc, values);
  }
  PX_close(doc);
  PX_delete(doc);
  std::fclose(file);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  bench::ScratchFolder scratch;
  const auto db = scratch.path / "BENCH.DB";

  std::printf("writing a level-7 keyed table of %llu records...\n",
              static_cast<unsigned long long>(records));
  bench::Figures written = bench::Measure([&] { return WriteTable(db, records) ? 1ull : (std::exit(1), 0ull); });
  const std::uint64_t bytes = std::filesystem::file_size(db);
  std::printf("table: %llu bytes, record size %u\n", static_cast<unsigned long long>(bytes),
              [&] { TableReader r; r.Open(db); return unsigned(r.header().recordSize); }());
  bench::Print("write (engine)", written, records, bytes);

  PlainRead(db);  // the same page cache for every step
  bench::Figures plain = bench::Measure([&] { return PlainRead(db); });
  bench::Figures walk = bench::Measure([&] { return EngineWalk(db); });
  bench::Figures ours = bench::Measure([&] { return EngineRead(db); });
  bench::Figures pxlib = bench::Measure([&] { return PxlibRead(db); });
  bench::Print("plain sequential read", plain, records, bytes);
  bench::Print("engine: every record, raw", walk, records, bytes, &plain);
  bench::Print("engine: every record decoded", ours, records, bytes, &plain);
  bench::Print("pxlib: every record decoded", pxlib, records, bytes, &plain);
  if (ours.ok && pxlib.ok && ours.checksum != pxlib.checksum) {
    std::printf("warning: the engine and pxlib read different key sums\n");
  }
  return plain.ok && walk.ok && ours.ok ? 0 : 1;
}
