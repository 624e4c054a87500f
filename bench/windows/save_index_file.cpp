// SaveIndexFile over an alias of 400 tables with 5 indexes each (the primary and four
// secondary ones), beside the same work with the file's bytes written in one write: the
// definitions read from every table, then the bytes put in the file at once; and the file's
// part alone, the gathered entries written as one INI replacement beside one write of the
// same bytes. Aim: within 3x.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/bench_table.h"
#include "engine/access/dbtables.h"
#include "engine/access/table.h"
#include "indexes/reind02.h"
#include "rtl/inifile.h"

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 400;
  bench::ScratchFolder scratch;
  scratch.UseAsEngineHome();
  const auto folder = scratch.path / "dados";
  std::filesystem::create_directories(folder);
  {
    std::ofstream cfg(scratch.path / "engine.cfg", std::ios::app);
    cfg << "[Alias BENCH]\nTYPE=STANDARD\nPATH=" << folder.string() << "\n";
  }
  for (int t = 0; t < tables; ++t) {
    const auto db = folder / ("T" + std::to_string(t) + ".DB");
    if (!bench::WriteBenchTable(db, bench::Options{}, 20, bench::KeyOrder::Ascending)) return 1;
    engine::TTable table;
    table.SetTableName(db.string());
    table.AddIndex("ByName", "Name", {});
    table.AddIndex("ByCity", "City;Name", {});
    table.AddIndex("Price", "Price", {});
    table.AddIndex("ByCityDesc", "City", {engine::TIndexOption::ixDescending});
  }
  const std::string saved = (scratch.path / "saved.ini").string();
  const std::string plain = (scratch.path / "plain.ini").string();

  const bench::Figures save = bench::Measure([&] {
    SaveIndexFile("BENCH", saved);
    return static_cast<std::uint64_t>(std::filesystem::file_size(saved));
  });
  std::string bytes;
  {
    std::ifstream in(saved, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const bench::Figures readAndWriteOnce = bench::Measure([&] {
    std::vector<std::string> names;
    engine::Session().GetTableNames("BENCH", "*", true, false, names);
    std::uint64_t definitions = 0;
    TIndices indices;
    for (const std::string& name : names) {
      indices.Clear();
      indices.ReadFromTable("BENCH", name);
      definitions += static_cast<std::uint64_t>(indices.Count());
    }
    std::ofstream out(plain, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return definitions;
  });
  const bench::Figures writeOnce = bench::Measure([&] {
    std::ofstream out(plain, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<std::uint64_t>(bytes.size());
  });
  // The file's part alone: the same entries handed to the INI file at once, beside one write.
  std::vector<rtl::TIniEntry> entries;
  {
    const rtl::TIniFile ini(saved);
    std::vector<std::string> sections, lines;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
      ini.ReadSectionValues(section, lines);
      for (const std::string& line : lines) {
        const auto eq = line.find('=');
        entries.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
      }
    }
  }
  const std::string gathered = (scratch.path / "gathered.ini").string();
  const bench::Figures entriesAtOnce = bench::Measure([&] {
    std::filesystem::remove(gathered);
    rtl::TIniFile(gathered).WriteStrings(entries);
    return static_cast<std::uint64_t>(std::filesystem::file_size(gathered));
  });
  // One write that reaches the disk, as the INI file's replacement makes sure its bytes do.
  const bench::Figures writeOnceToDisk = bench::Measure([&] {
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = fd >= 0 &&
                    ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok ? static_cast<std::uint64_t>(bytes.size()) : (std::exit(1), 0ull);
  });
  const bench::Figures saveAgain = bench::Measure([&] {
    SaveIndexFile("BENCH", saved);
    return static_cast<std::uint64_t>(std::filesystem::file_size(saved));
  });
  const std::uint64_t count = entries.size();
  std::printf("%d tables, %llu entries, %zu bytes\n", tables,
              static_cast<unsigned long long>(count), bytes.size());
  bench::Print("the bytes in one write", writeOnce, count, bytes.size());
  bench::Print("the bytes in one write to the disk", writeOnceToDisk, count, bytes.size());
  bench::Print("the entries, one INI replacement", entriesAtOnce, count, bytes.size(),
               &writeOnceToDisk);
  bench::Print("definitions read, one write", readAndWriteOnce, count, bytes.size());
  bench::Print("SaveIndexFile, new file", save, count, bytes.size(), &readAndWriteOnce);
  bench::Print("SaveIndexFile, into the saved file", saveAgain, count, bytes.size(),
               &readAndWriteOnce);
  return save.ok && saveAgain.ok && readAndWriteOnce.ok && writeOnce.ok ? 0 : 1;
}
