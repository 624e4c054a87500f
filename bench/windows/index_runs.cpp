// The index window's "Verifica" run, through the window's own code on Qt's offscreen platform:
// over an alias of many small tables with three secondary indexes each, as index checks per
// second; and over one large table with three secondary indexes, each check beside a plain
// read of the bytes of the table and of that index's files, in the same run.
//
//   bench_index_runs [SMALL_TABLES] [LARGE_RECORDS]      (300 and 1,000,000 by default)
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/access/table.h"
#include "engine/access/table_indexes.h"
#include "engine/paradox/companions.h"
#include "indexes/reind02.h"
#include "indexes/zembrit01.h"
#include "platform/box_seam.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct SecondaryToAdd {
  const char* name;
  const char* fields;
};
// Over the customer table: a single-field index, a composite one and a descending one.
constexpr SecondaryToAdd kSecondaries[] = {
    {"Day", "Day"}, {"ByCityName", "City;Name"}, {"ByPriceDesc", "Price;Qty"}};

bool AddSecondaries(const fs::path& db) {
  try {
    engine::TTable t;
    t.SetTableName(db.string());
    for (const SecondaryToAdd& s : kSecondaries) {
      t.AddIndex(s.name, s.fields,
                 std::string(s.name) == "ByPriceDesc"
                     ? engine::TIndexOptions{engine::TIndexOption::ixDescending}
                     : engine::TIndexOptions{});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", db.c_str(), e.what());
    return false;
  }
  return true;
}

// The files that opening the table on that index reads: the table and the index's own files
// (the .PX for the primary index).
std::vector<fs::path> FilesOfIndex(const fs::path& db, const std::string& index) {
  std::vector<fs::path> files{db};
  if (index.empty()) {
    if (auto px = engine::paradox::FindCompanion(db, "PX")) files.push_back(*px);
    return files;
  }
  engine::TableIndexes indexes;
  if (engine::ReadTableIndexes(db, indexes) != engine::DBIERR_NONE) std::exit(1);
  const engine::paradox::SecondaryIndex* found = engine::FindSecondaryIndex(indexes, index);
  if (found == nullptr) std::exit(1);
  files.push_back(found->data);
  files.push_back(found->tree);
  return files;
}

// Runs "Verifica" over the alias and gives its seconds; the number of checks in `checks`. With
// `shown` false the window is hidden before the run, which leaves out its painting.
double VerificaOver(const std::string& alias, int& checks, bool shown = true) {
  TfrmReindexar1 window;
  window.open();
  if (!shown) window.hide();
  QApplication::processEvents();
  for (int i = 0; i < window.dsDatabases->count(); ++i) {
    if (window.dsDatabases->item(i)->text().toStdString() == alias) {
      window.dsDatabases->SetItemIndex(i);
    }
  }
  platform::BoxSeam boxes;
  boxes.SetNextAnswer(platform::mrYes);
  const Clock::time_point start = Clock::now();
  window.btVerifica->click();
  const double seconds = SecondsSince(start);
  checks = window.dsIndices->count();
  int ticked = 0;
  for (int i = 0; i < checks; ++i) {
    if (window.dsIndices->item(i)->checkState() == Qt::Checked) ++ticked;
  }
  if (ticked != checks) std::printf("  (%d of %d checks failed)\n", checks - ticked, checks);
  window.close();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int smallTables = argc > 1 ? std::atoi(argv[1]) : 300;
  const std::uint64_t largeRecords = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  bench::ScratchFolder scratch;
  const fs::path small = scratch.path / "pequenas", large = scratch.path / "grande";
  fs::create_directories(small);
  fs::create_directories(large);
  {
    const std::string cfg = (scratch.path / "engine.cfg").string();
    FILE* f = std::fopen(cfg.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f,
                 "[Engine]\nPRIVATE DIR=%s\n[Alias PEQUENAS]\nTYPE=STANDARD\nPATH=%s\n"
                 "[Alias GRANDE]\nTYPE=STANDARD\nPATH=%s\n",
                 (scratch.path / "priv").c_str(), small.c_str(), large.c_str());
    std::fclose(f);
    ::setenv("REINDEXAR_ENGINE_CFG", cfg.c_str(), 1);
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::printf("writing %d tables of 50 records with 3 secondary indexes each...\n", smallTables);
  for (int i = 0; i < smallTables; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%04d.DB", i);
    const fs::path db = small / name;
    if (!bench::WriteBenchTable(db, bench::Options{}, 50, bench::KeyOrder::Shuffled) || !AddSecondaries(db)) {
      return 1;
    }
  }
  std::printf("writing a table of %llu records with 3 secondary indexes...\n",
              static_cast<unsigned long long>(largeRecords));
  const fs::path big = large / "CLIENTES.DB";
  if (!bench::WriteBenchTable(big, bench::Options{}, largeRecords, bench::KeyOrder::Shuffled) ||
      !AddSecondaries(big)) {
    return 1;
  }

  int argcQt = 1;
  char appName[] = "bench_index_runs";
  char* argvQt[] = {appName, nullptr};
  QApplication app(argcQt, argvQt);

  int checks = 0;
  VerificaOver("PEQUENAS", checks);  // the same page cache for the measured run
  const double smallSeconds = VerificaOver("PEQUENAS", checks);
  std::printf("Verifica over %d small tables: %d checks in %.3f s = %.0f checks/s (aim >= 1000)\n",
              smallTables, checks, smallSeconds, checks / smallSeconds);
  // Where the run's time goes: its counting pass, the engine's opens without the window, and
  // the window's painting.
  Clock::time_point start = Clock::now();
  const int counted = CountIndexes("PEQUENAS");
  std::printf("  of which the counting pass (CountIndexes, %d definitions): %.3f s\n", counted,
              SecondsSince(start));
  start = Clock::now();
  int opened = 0;
  for (int i = 0; i < smallTables; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%04d.DB", i);
    for (const char* index : {"", "Day", "ByCityName", "ByPriceDesc"}) {
      engine::TTable t;
      t.SetDatabaseName("PEQUENAS");
      t.SetTableName(name);
      t.SetIndexName(index);
      t.Open();
      ++opened;
    }
  }
  std::printf("  the engine alone opening the tables on those %d indexes: %.3f s\n", opened,
              SecondsSince(start));
  int hiddenChecks = 0;
  const double hiddenSeconds = VerificaOver("PEQUENAS", hiddenChecks, false);
  std::printf("  the same run with the window hidden, so not painted: %.3f s = %.0f checks/s\n",
              hiddenSeconds, hiddenChecks / hiddenSeconds);

  std::printf("one table of %llu records, %llu bytes:\n",
              static_cast<unsigned long long>(largeRecords),
              static_cast<unsigned long long>(fs::file_size(big)));
  TfrmReindexar1 window;
  std::vector<std::string> indexes{""};
  for (const SecondaryToAdd& s : kSecondaries) indexes.push_back(s.name);
  double worst = 0;
  for (const std::string& index : indexes) {
    const std::vector<fs::path> files = FilesOfIndex(big, index);
    bench::PlainRead(files);  // warm
    const std::uint64_t bytes = bench::TotalSize(files);
    start = Clock::now();
    const std::uint64_t sum = bench::PlainRead(files);
    const double read = SecondsSince(start);
    start = Clock::now();
    const bool opened = window.CheckIndex("GRANDE", "CLIENTES.DB", index);
    const double check = SecondsSince(start);
    const double ratio = check / read;
    if (ratio > worst) worst = ratio;
    std::printf("  check of %-12s %8.3f s %s  plain read of %zu files (%6.1f MB) %7.3f s  "
                "ratio %.2f (aim <= 3)%s\n",
                index.empty() ? "PrimaryKey" : index.c_str(), check, opened ? "ok  " : "FAIL",
                files.size(), bytes / 1e6, read, ratio, sum == 0 ? " (empty read)" : "");
  }
  const double largeSeconds = VerificaOver("GRANDE", checks);
  std::printf("Verifica over the large table: %d checks in %.3f s\n", checks, largeSeconds);
  std::printf("worst ratio of one check to its plain read: %.2f (aim <= 3)\n", worst);
  return 0;
}
