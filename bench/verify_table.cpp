// Verifies a generated keyed table (1,000,000 records of about 100 bytes by default) through
// the table utility, beside a plain sequential read of the same files; each step in its own
// process, with its peak memory. A table a tenth the size is verified too, to show that the
// verifier's memory does not grow with the table.
//
//   bench_verify_table [RECORDS]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/dbi.h"
#include "engine/paradox/table_writer.h"

namespace {

using namespace engine::paradox;

std::uint64_t Verify(const std::filesystem::path& db) {
  engine::hTUSes session = 0;
  if (engine::TUInit(&session) != engine::DBIERR_NONE) std::exit(1);
  std::int32_t level = -1;
  if (engine::TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level) !=
          engine::DBIERR_NONE ||
      level != 0) {
    std::exit(1);
  }
  return static_cast<std::uint64_t>(level) + 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  bench::ScratchFolder scratch;
  scratch.UseAsEngineHome();

  bool ok = true;
  for (std::uint64_t n : {records / 10, records}) {
    const auto db = scratch.path / ("T" + std::to_string(n) + ".DB");
    std::printf("writing a level-7 keyed table of %llu records...\n",
                static_cast<unsigned long long>(n));
    // Written in a child process, so that the steps measured start from a small process.
    if (!bench::Measure([&] {
           return bench::WriteCustomerTable(db, n, bench::KeyOrder::Ascending)
                      ? 1ull
                      : (std::exit(1), 0ull);
         }).ok)
      return 1;
    const std::vector<std::filesystem::path> files{
        db, scratch.path / ("T" + std::to_string(n) + ".PX")};
    std::uint64_t bytes = 0;
    for (const auto& f : files) bytes += std::filesystem::file_size(f);
    bench::PlainRead(files);  // the same page cache for both steps
    bench::Figures plain = bench::MeasureMedian([&] { return bench::PlainRead(files); }, 5);
    bench::Figures verify = bench::MeasureMedian([&] { return Verify(db); }, 5);
    bench::Print("plain sequential read (.DB, .PX)", plain, n, bytes);
    bench::Print("TUVerifyTable", verify, n, bytes, &plain);
    ok = ok && plain.ok && verify.ok;
  }
  return ok ? 0 : 1;
}
