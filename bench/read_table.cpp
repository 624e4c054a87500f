// Reads every record of a generated table (1,000,000 records of the customer shape by
// default) through the engine, beside a plain sequential read of the same file and, for tables
// of up to a million records, beside pxlib reading the same records (once: it reads record by
// record with seeks, a check of the values rather than a baseline); each step in its own
// process, with its peak memory.
//
//   bench_read_table [RECORDS | --records N | --largest] [--block-kb K] [--shape NAME] [--runs R]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/paradox/table_reader.h"

extern "C" {  // pxlib's header declares no C linkage of its own
#include <paradox.h>
}

namespace {

using namespace engine::paradox;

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
  std::vector<Value> values;  // kept from record to record, as a reader of many records does
  std::uint64_t sum = 0;
  auto status = reader.ForEachRecord([&](const RecordView& record) {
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
      if (values[f]->type == pxfAlpha && values[f]->value.str.val)
        doc->free(doc, values[f]->value.str.val);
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
  const bench::Options options = bench::Options::Parse(argc, argv, 1000000);
  const std::uint64_t records = bench::RecordsFor(options);
  bench::ScratchFolder scratch;
  const auto db = scratch.path / "BENCH.DB";

  bench::WriteBenchTableOrFail(db, options, records, bench::KeyOrder::Shuffled);
  const std::uint64_t bytes = std::filesystem::file_size(db);
  std::printf("table: %llu bytes, record size %u\n", static_cast<unsigned long long>(bytes),
              bench::RecordSize(bench::ShapeSpec(options.shape, options.blockKB)));

  bench::PlainRead({db});  // the same page cache for every step
  const int runs = options.runs;
  const bench::Figures plain = bench::MeasureMedian([&] { return bench::PlainRead({db}); }, runs);
  const bench::Figures walk = bench::MeasureMedian([&] { return EngineWalk(db); }, runs);
  const bench::Figures ours = bench::MeasureMedian([&] { return EngineRead(db); }, runs);
  bench::Print("plain sequential read", plain, records, bytes);
  bench::Print("engine: every record, raw", walk, records, bytes, &plain);
  bench::Print("engine: every record decoded", ours, records, bytes, &plain);
  if (records <= 1000000) {
    const bench::Figures pxlib = bench::Measure([&] { return PxlibRead(db); });
    bench::Print("pxlib: every record decoded", pxlib, records, bytes, &plain);
    if (ours.ok && pxlib.ok && ours.checksum != pxlib.checksum) {
      bench::Fail("the engine and pxlib read different key sums");
    }
  }
  if (!plain.ok || !walk.ok || !ours.ok) bench::Fail("a step failed");
  return 0;
}
