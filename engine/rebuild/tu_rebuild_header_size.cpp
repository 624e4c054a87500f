#include "engine/rebuild/tu_rebuild_header_size.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/paradox/header_offsets.h"

namespace engine {

namespace {

constexpr std::uint32_t kHeaderUnit = 0x800;

// Whether the bytes at `at` begin a first block: no block before it, a whole number of
// records it can hold, a next block inside the file, and not the zeros a header is padded with.
bool FirstBlockAt(const paradox::ReadOnlyFile& file, const paradox::TableStructure& t,
                  std::uint64_t at, bool& looks) {
  looks = false;
  const paradox::TableHeader& h = t.header;
  const std::size_t span = paradox::kBlockHeaderSize + h.recordSize;
  if (at < std::max<std::uint32_t>(h.realHeaderSize, paradox::hdr::kFixedEnd) ||
      at + span > t.fileSize) {
    return true;
  }
  std::vector<std::uint8_t> bytes(span);
  if (file.ReadAt(at, bytes.data(), span) != DBIERR_NONE) return false;
  const paradox::BlockHead b = paradox::ReadBlockHead(bytes.data(), h.recordSize);
  const std::uint64_t blocks = (t.fileSize - at) / h.blockSize();
  const bool zeros = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c == 0; });
  looks = !zeros && b.prev == 0 && b.declared >= 0 && unsigned(b.declared) <= h.blockCapacity() &&
          b.next <= blocks;
  return true;
}

}  // namespace

DBIResult SettleHeaderSize(const paradox::ReadOnlyFile& file, const std::string& fileName,
                           paradox::TableStructure& t, FindingReporter& notes) {
  paradox::TableHeader& h = t.header;
  const std::uint32_t stated = h.headerSize;
  if (t.fileSize <= stated) return DBIERR_NONE;  // no blocks to place
  bool looks = false;
  if (!FirstBlockAt(file, t, stated, looks)) return DBIERR_READERR;
  if (looks) return DBIERR_NONE;

  // Where the header's block count puts the first block; else past the header's content:
  // exactly there (as level-3.0 files are), then each multiple of 0x800. The first place with
  // whole blocks after it that begins a first block.
  std::uint32_t found = 0;
  auto tryAt = [&](std::uint64_t at) -> DBIResult {
    if (found != 0 || at == stated || at >= t.fileSize || at > 0xFFFF) return DBIERR_NONE;
    if ((t.fileSize - at) % h.blockSize() != 0) return DBIERR_NONE;
    if (!FirstBlockAt(file, t, at, looks)) return DBIERR_READERR;
    if (looks) found = static_cast<std::uint32_t>(at);
    return DBIERR_NONE;
  };
  const std::uint64_t counted = std::uint64_t(h.fileBlocks) * h.blockSize();
  if (counted < t.fileSize) {
    if (DBIResult rc = tryAt(t.fileSize - counted); rc != DBIERR_NONE) return rc;
  }
  const std::uint32_t content = std::max<std::uint32_t>(h.realHeaderSize, paradox::hdr::kFixedEnd);
  if (DBIResult rc = tryAt(content); rc != DBIERR_NONE) return rc;
  for (std::uint64_t at = (content + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
       found == 0 && at < t.fileSize && at <= 0xFFFF; at += kHeaderUnit) {
    if (DBIResult rc = tryAt(at); rc != DBIERR_NONE) return rc;
  }
  if (found == 0) return DBIERR_NONE;

  h.headerSize = static_cast<std::uint16_t>(found);
  t.blocksInFile = paradox::WholeBlocksIn(h, t.fileSize);
  t.partialBytes = 0;
  notes.Report(Finding{FindingLevel::Repairable,
                       "o cabeçalho diz ter " + std::to_string(stated) +
                           " bytes, mas o primeiro bloco começa no byte " +
                           std::to_string(found) + ": os blocos foram lidos a partir dali",
                       fileName, -1, -1});
  return DBIERR_NONE;
}

}  // namespace engine
