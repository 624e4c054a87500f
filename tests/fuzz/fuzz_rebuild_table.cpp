// Rebuilds a table made of the fuzzer's bytes the way the main window does: verification,
// the descriptor's counts, the descriptor, then the rebuild with its salvage of every record
// that can be read. Every outcome must be a status; the sanitizers and libFuzzer's limits catch
// crashes, hangs and unbounded allocations.
#include <cstdint>

#include "tests/engine/rebuild_as_window.h"
#include "tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto db = fuzz::FreshTable(fuzz::SplitInput(data, size));
  (void)engine::testing::RebuildAsTheWindowDoes(fuzz::Session(), db);
  return 0;
}
