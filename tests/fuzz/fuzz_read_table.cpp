// Opens a table made of the fuzzer's bytes, then reads every record with its blobs, the way
// the program reads a table it is shown. Every outcome must be a status: the sanitizers and
// libFuzzer's own limits catch crashes, hangs and unbounded allocations.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/paradox/header.h"
#include "engine/paradox/table_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::filesystem::path WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto dir = base / ("reindexar-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
  }();
  return folder;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::paradox;
  const fuzz::TableFiles files = fuzz::SplitInput(data, size);
  const auto db = WorkFolder() / "FUZZ.DB";
  const auto mb = WorkFolder() / "FUZZ.MB";
  WriteFile(db, files.db);
  std::filesystem::remove(mb);
  if (files.hasMb) WriteFile(mb, files.mb);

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
