// Opens a table made of the fuzzer's bytes, then reads every record with its blobs, the way
// the program reads a table it is shown. Every outcome must be a status: the sanitizers and
// libFuzzer's own limits catch crashes, hangs and unbounded allocations.
#include <cstdint>
#include <vector>

#include "engine/paradox/header.h"
#include "engine/paradox/table_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::paradox;
  const fuzz::TableFiles files = fuzz::SplitInput(data, size);
  const auto db = fuzz::WriteTableFiles(fuzz::WorkFolder(), files);

  TableHeader header;
  (void)ReadTableHeader(db, header);

  TableReader reader;
  if (reader.Open(db) != engine::DBIERR_NONE) return 0;
  std::vector<Value> values;
  (void)reader.ForEachRecord([&](const RecordView& record) {
    values.clear();
    (void)reader.DecodeRecord(record.data, values);
    return true;
  });
  return 0;
}
