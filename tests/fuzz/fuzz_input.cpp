/*
 * Turns one flat run of bytes into up to three table files and back, and puts those files on disk.
 * SplitInput accepts whatever bytes it gets, and JoinInput writes the same layout, so its output
 * splits into the same parts. WorkFolder gives the process one folder, made on first use and
 * removed at normal exit.
 */
#include "tests/fuzz/fuzz_input.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace fuzz {

namespace {
constexpr std::uint8_t kHasMb = 1;
constexpr std::uint8_t kHasPx = 2;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

TableFiles SplitInput(const std::uint8_t* data, std::size_t size) {
  TableFiles files;
  // An empty input has no flag byte to read, so it gives an empty .DB and no companions.
  if (size == 0) return files;
  files.hasMb = (data[0] & kHasMb) != 0;
  files.hasPx = (data[0] & kHasPx) != 0;
  std::vector<std::string*> parts{&files.db};
  if (files.hasMb) parts.push_back(&files.mb);
  if (files.hasPx) parts.push_back(&files.px);
  const char* bytes = reinterpret_cast<const char*>(data);
  std::size_t pos = 1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t take = size - pos;
    if (i + 1 < parts.size()) {
      std::uint32_t length = 0;
      // Bytes 05 01 00 00 give 5 + 256 = 261. If the input ends inside the length, the bytes
      // present still count and nothing is left to take.
      for (int b = 0; b < 4 && pos < size; ++b, ++pos) length |= std::uint32_t(data[pos]) << (8 * b);
      // A length larger than what remains is cut to it, so the later parts come out empty but
      // still flagged as present.
      take = std::min<std::size_t>(length, size - pos);
    }
    parts[i]->assign(bytes + pos, take);
    pos += take;
  }
  return files;
}

std::string JoinInput(const TableFiles& files) {
  std::string out(1, static_cast<char>((files.hasMb ? kHasMb : 0) | (files.hasPx ? kHasPx : 0)));
  std::vector<const std::string*> parts{&files.db};
  if (files.hasMb) parts.push_back(&files.mb);
  if (files.hasPx) parts.push_back(&files.px);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < parts.size()) {
      const auto n = static_cast<std::uint32_t>(parts[i]->size());
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((n >> (8 * b)) & 0xFF));
    }
    out += *parts[i];
  }
  return out;
}

std::filesystem::path WorkFolder() {
  // Kept for the life of the process, so that the removal at exit can still name it.
  static const std::filesystem::path* const folder = [] {
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto* dir = new std::filesystem::path(base / ("reindexar-fuzz-" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir);
    // The lambda can name folder without a capture because it is static; its initialisation is
    // over by the time exit handlers run.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
    });
    return dir;
  }();
  return *folder;
}

std::filesystem::path WriteTableFiles(const std::filesystem::path& folder, const TableFiles& files) {
  const auto db = folder / "FUZZ.DB";
  WriteFile(db, files.db);
  for (const auto& [ext, present, bytes] :
       {std::tuple{".MB", files.hasMb, &files.mb}, std::tuple{".PX", files.hasPx, &files.px}}) {
    const auto path = folder / (std::string("FUZZ") + ext);
    std::error_code ec;
    // The folder may be used again for the next input, and a companion left from the previous one
    // would be taken as part of this table.
    std::filesystem::remove(path, ec);
    if (present) WriteFile(path, *bytes);
  }
  return db;
}

}  // namespace fuzz
