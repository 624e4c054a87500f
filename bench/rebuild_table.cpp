// Rebuilds a generated keyed table (1,000,000 records of the customer shape by default)
// through the table utility, beside a plain sequential read and a plain copy (flushed to disk)
// of the same files; each step in its own process, with its peak memory. Every step starts
// from the same files.
//
//   bench_rebuild_table [RECORDS | --records N | --largest] [--block-kb K] [--shape NAME] [--runs R]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/dbi.h"
#include "engine/session/tu_descriptor.h"

namespace {

using namespace engine::paradox;
namespace fs = std::filesystem;

// Each file copied beside itself and flushed, as the rebuild's backup and new files are.
std::uint64_t PlainCopy(const std::vector<fs::path>& files) {
  std::vector<unsigned char> buffer(1 << 20);
  std::uint64_t total = 0;
  for (const auto& path : files) {
    int in = open(path.c_str(), O_RDONLY);
    const std::string to = path.string() + ".copy";
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) std::exit(1);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0) {
      if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::exit(1);
      total += static_cast<std::uint64_t>(n);
    }
    if (fsync(out) != 0) std::exit(1);
    close(in);
    close(out);
    fs::remove(to);
  }
  return total;
}

std::uint64_t Rebuild(const fs::path& db) {
  using namespace engine;
  hTUSes s = 0;
  if (TUInit(&s) != DBIERR_NONE) std::exit(1);
  std::uint16_t c[7];
  if (TUGetCRTblDescCount(s, db.c_str(), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]) !=
      DBIERR_NONE) {
    std::exit(1);
  }
  std::vector<FLDDesc> fields(c[0]);
  std::vector<IDXDesc> indexes(c[1]);
  CRTblDesc desc;
  std::memset(&desc, 0, sizeof desc);
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  desc.iFldCount = c[0];
  desc.pfldDesc = fields.data();
  desc.iIdxCount = c[1];
  desc.pidxDesc = indexes.data();
  if (TUFillCRTblDesc(s, &desc, db.c_str(), 0) != DBIERR_NONE) std::exit(1);
  if (TURebuildTable(s, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB", "PROBLEM.DB", &desc) !=
      DBIERR_NONE) {
    std::exit(1);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::Options::Parse(argc, argv, 1000000);
  const std::uint64_t records = bench::RecordsFor(options);
  bench::ScratchFolder scratch;
  scratch.UseAsEngineHome();

  const fs::path db = scratch.path / "BENCH.DB";
  bench::WriteBenchTableOrFail(db, options, records, bench::KeyOrder::Ascending);
  const std::vector<fs::path> files{db, scratch.path / "BENCH.PX"};
  const std::uint64_t bytes = bench::TotalSize(files);
  bench::PlainRead(files);
  const int runs = options.runs;
  const bench::Figures plain = bench::MeasureMedian([&] { return bench::PlainRead(files); }, runs);
  const bench::Figures copy = bench::MeasureMedian([&] { return PlainCopy(files); }, runs);
  const bench::Figures rebuild = bench::MeasureMedian([&] { return Rebuild(db); }, runs);
  bench::Print("plain sequential read (.DB, .PX)", plain, records, bytes);
  bench::Print("plain copy, flushed", copy, records, bytes, &plain);
  bench::Print("TURebuildTable", rebuild, records, bytes, &copy);
  if (!plain.ok || !copy.ok || !rebuild.ok) bench::Fail("a step failed");
  return 0;
}
