// The start against a configuration of 4,000 aliases: the engine reads its configuration and
// the alias list is built as the index window builds it (every alias name, then each alias's
// type), beside reading and parsing the same file once. Aim: within 2x.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/access/dbtables.h"
#include "rtl/inifile.h"

int main(int argc, char** argv) {
  const int aliases = argc > 1 ? std::atoi(argv[1]) : 4000;
  bench::ScratchFolder scratch;
  scratch.UseAsEngineHome();
  const std::string cfg = (scratch.path / "engine.cfg").string();
  {
    std::ofstream out(cfg, std::ios::app);
    for (int i = 0; i < aliases; ++i) {
      out << "[Alias ALIAS" << i << "]\nTYPE=" << (i % 7 == 0 ? "INTRBASE" : "STANDARD")
          << "\nPATH=" << (scratch.path / ("dados" + std::to_string(i))).string() << "\n";
    }
  }
  const auto bytes = std::filesystem::file_size(cfg);

  // The machine may be busy: each step runs fifteen times, and its quickest run counts.
  auto quickest = [](const std::function<std::uint64_t()>& step) {
    bench::Figures best = bench::Measure(step);
    for (int i = 1; i < 15; ++i) {
      const bench::Figures f = bench::Measure(step);
      if (f.ok && (!best.ok || f.seconds < best.seconds)) best = f;
    }
    return best;
  };
  const bench::Figures once = quickest([&] {
    const rtl::TIniFile ini(cfg);
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    return static_cast<std::uint64_t>(sections.size());
  });
  const bench::Figures start = quickest([&] {
    std::vector<std::string> names;
    engine::Session().GetAliasNames(names);
    std::uint64_t standard = 0;
    for (const std::string& name : names) {
      if (engine::Session().GetAliasDriverName(name) == "STANDARD") ++standard;
    }
    return standard;
  });
  std::printf("configuration of %d aliases, %llu bytes\n", aliases,
              static_cast<unsigned long long>(bytes));
  bench::Print("read and parse the file once", once, aliases, bytes);
  bench::Print("start and list the aliases", start, aliases, bytes, &once);
  return once.ok && start.ok ? 0 : 1;
}
