// Verifies a table made of the fuzzer's bytes (its .DB, and an .MB and a .PX when the input
// holds them) through the table utility, as the main window does. Every outcome must be a
// status and a result table: the sanitizers and libFuzzer's limits catch the rest.
#include <cstdint>

#include "tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto db = fuzz::FreshTable(fuzz::SplitInput(data, size));
  std::int32_t level = 0;
  (void)engine::TUVerifyTable(fuzz::Session(), db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level);
  return 0;
}
