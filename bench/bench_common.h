#pragma once
// What every benchmark shares: running a measured step in a child process, so that each step
// reports its own time and its own peak memory, and printing the figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// A scratch folder removed when the benchmark ends.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    path = std::filesystem::temp_directory_path() / ("reindexar-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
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
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace bench
