// Verifies a generated keyed table (1,000,000 records of the customer shape by default)
// through the table utility, beside a plain sequential read of the same files; each step in
// its own process, with its peak memory. Unless the largest table is asked for, a table a tenth
// the size is verified first, to show that the verifier's memory does not grow with the table.
//
//   bench_verify_table [RECORDS | --records N | --largest] [--block-kb K] [--shape NAME] [--runs R]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/dbi.h"

namespace {

std::uint64_t Verify(const std::filesystem::path& db) {
  engine::hTUSes session = 0;
  if (engine::TUInit(&session) != engine::DBIERR_NONE) std::exit(1);
  std::int32_t level = -1;
  if (engine::TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level) !=
          engine::DBIERR_NONE ||
      level != 0) {
    std::fprintf(stderr, "verification level %d, not 0, for a sound table\n", level);
    std::exit(1);
  }
  return static_cast<std::uint64_t>(level) + 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::Options::Parse(argc, argv, 1000000);
  const std::uint64_t records = bench::RecordsFor(options);
  bench::ScratchFolder scratch;
  scratch.UseAsEngineHome();

  std::vector<std::uint64_t> sizes{records};
  if (!options.largest) sizes.insert(sizes.begin(), records / 10);
  bool ok = true;
  for (std::uint64_t n : sizes) {
    const auto db = scratch.path / ("T" + std::to_string(n) + ".DB");
    bench::WriteBenchTableOrFail(db, options, n, bench::KeyOrder::Ascending);
    const std::vector<std::filesystem::path> files{
        db, scratch.path / ("T" + std::to_string(n) + ".PX")};
    const std::uint64_t bytes = bench::TotalSize(files);
    bench::PlainRead(files);  // the same page cache for both steps
    const bench::Figures plain =
        bench::MeasureMedian([&] { return bench::PlainRead(files); }, options.runs);
    const bench::Figures verify = bench::MeasureMedian([&] { return Verify(db); }, options.runs);
    bench::Print("plain sequential read (.DB, .PX)", plain, n, bytes);
    bench::Print("TUVerifyTable", verify, n, bytes, &plain);
    ok = ok && plain.ok && verify.ok;
  }
  if (!ok) bench::Fail("a step failed");
  return 0;
}
