#pragma once
// What every benchmark shares: running a measured step in a child process, so that each step
// reports its own time and its own peak memory, and printing the figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Figures {
  double seconds = 0;
  long peakKiB = 0;
  std::uint64_t checksum = 0;  // what the step read, so the work cannot be optimised away
  bool ok = false;
};

// Runs `step` in a forked child; the step returns a checksum, or throws/exits non-zero on
// failure.
inline Figures Measure(const std::function<std::uint64_t()>& step) {
  int fds[2];
  Figures figures;
  if (pipe(fds) != 0) return figures;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = step();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct { double s; std::uint64_t c; } out{seconds, sum};
    ssize_t w = write(fds[1], &out, sizeof out);
    _exit(w == static_cast<ssize_t>(sizeof out) ? 0 : 1);
  }
  close(fds[1]);
  struct { double s; std::uint64_t c; } in{};
  ssize_t r = read(fds[0], &in, sizeof in);
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  figures.ok = r == static_cast<ssize_t>(sizeof in) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  figures.seconds = in.s;
  figures.checksum = in.c;
  figures.peakKiB = usage.ru_maxrss;
  return figures;
}

// Runs `step` `runs` times, each in a child of its own, and gives the median time and the
// highest peak memory; a failing run fails the whole.
inline Figures MeasureMedian(const std::function<std::uint64_t()>& step, int runs) {
  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) {
    all.push_back(Measure(step));
    if (!all.back().ok) return all.back();
  }
  std::sort(all.begin(), all.end(),
            [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
  Figures median = all[all.size() / 2];
  for (const Figures& f : all) median.peakKiB = std::max(median.peakKiB, f.peakKiB);
  return median;
}

inline void Print(const char* what, const Figures& f, std::uint64_t records, std::uint64_t bytes,
                  const Figures* baseline = nullptr) {
  if (!f.ok) {
    std::printf("%-34s FAILED\n", what);
    return;
  }
  std::printf("%-34s %9.3f s  %8.1f MB/s  %10.0f rec/s  peak %7ld KiB", what, f.seconds,
              bytes / 1e6 / f.seconds, records / f.seconds, f.peakKiB);
  if (baseline && baseline->ok) std::printf("  %.2fx the baseline", f.seconds / baseline->seconds);
  std::printf("\n");
}

// A scratch folder removed when the benchmark ends, however it ends: returning from main, a
// call to exit (a failure), or an interrupt. Only the process that made it removes it; the
// children that run the measured steps leave it alone.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    path = std::filesystem::temp_directory_path() / ("reindexar-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    Owner() = getpid();
    Registered() = path.string();
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      std::atexit(RemoveRegistered);
      for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Points the engine at a configuration of its own here, with its private folder inside, so
  // that result tables land in the scratch folder. Call before the engine first starts.
  void UseAsEngineHome() const {
    const std::string cfg = (path / "engine.cfg").string();
    if (FILE* f = std::fopen(cfg.c_str(), "w")) {
      std::fprintf(f, "[Engine]\nPRIVATE DIR=%s\n", (path / "priv").c_str());
      std::fclose(f);
    }
    ::setenv("REINDEXAR_ENGINE_CFG", cfg.c_str(), 1);
  }
  ~ScratchFolder() { RemoveRegistered(); }

 private:
  static pid_t& Owner() {
    static pid_t owner = 0;
    return owner;
  }
  static std::string& Registered() {
    static std::string registered;
    return registered;
  }
  static void RemoveRegistered() {
    if (getpid() != Owner() || Registered().empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(Registered(), ec);
    Registered().clear();
  }
  static void OnSignal(int sig) {
    RemoveRegistered();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
};

// Says that the benchmark failed and why, and ends it with a non-zero status (the scratch
// folder goes with it).
[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
  std::exit(1);
}

// The options every benchmark takes:
//   RECORDS | --records N   how many records (the default is the benchmark's own)
//   --largest               as many records as the largest table the format allows holds:
//                           65,535 full data blocks
//   --block-kb K            the data block size: 1, 2, 4, 8, 16 or 32 (default 4)
//   --shape NAME            the record shape (see bench_table.h)
//   --runs R                each measured step R times, its median time reported (default 3)
struct Options {
  std::uint64_t records = 1000000;
  bool largest = false;
  unsigned blockKB = 4;
  std::string shape = "customer";
  int runs = 3;

  static Options Parse(int argc, char** argv, std::uint64_t defaultRecords) {
    Options o;
    o.records = defaultRecords;
    auto parse = [](const char* text) -> std::uint64_t {
      char* end = nullptr;
      const std::uint64_t v = std::strtoull(text, &end, 10);
      if (end == text || *end != '\0') Fail(std::string("not a number: ") + text);
      return v;
    };
    auto number = [&](int& i) -> std::uint64_t {
      if (i + 1 >= argc) Fail(std::string(argv[i]) + " needs a value");
      return parse(argv[++i]);
    };
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--records") {
        o.records = number(i);
      } else if (a == "--largest") {
        o.largest = true;
      } else if (a == "--block-kb") {
        o.blockKB = static_cast<unsigned>(number(i));
      } else if (a == "--shape") {
        if (i + 1 >= argc) Fail("--shape needs a value");
        o.shape = argv[++i];
      } else if (a == "--runs") {
        o.runs = static_cast<int>(number(i));
      } else if (!a.empty() && a[0] != '-') {
        o.records = parse(argv[i]);
      } else {
        Fail("unknown option " + a +
             " (RECORDS, --records N, --largest, --block-kb K, --shape NAME, --runs R)");
      }
    }
    if (o.runs < 1) Fail("--runs must be at least 1");
    return o;
  }
};

}  // namespace bench
