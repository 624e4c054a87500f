/*
 * Lays records out in fixed-size blocks, each with a 6-byte header linking it to its neighbours,
 * and writes them in batches of about 1 MB. Records are pulled in order through the source
 * function, and a count of zero writes nothing. When a summary is wanted, it gains one entry per
 * block.
 */
#include "engine/paradox/block_writer.h"

#include <cstring>

#include "engine/paradox/bytes.h"

namespace engine::paradox {

namespace {
constexpr std::size_t kWriteBuffer = 1 << 20;
}  // namespace

std::size_t BlocksFor(std::size_t count, unsigned perBlock) {
  return perBlock == 0 ? 0 : (count + perBlock - 1) / perBlock;
}

DBIResult WriteBlocks(AtomicFile& out, unsigned blockSize, unsigned recordSize, unsigned perBlock,
                      std::size_t count, const RecordSource& record, std::uint16_t firstNumber,
                      std::uint16_t nextAfterLast, std::vector<BlockSummary>* summary) {
  const std::size_t blocks = BlocksFor(count, perBlock);
  // At least one block per write, even if a block were larger than the buffer.
  const std::size_t perWrite = std::max<std::size_t>(1, kWriteBuffer / blockSize);
  std::vector<std::uint8_t> buffer;
  buffer.reserve(std::min(blocks, perWrite) * blockSize);
  std::size_t next = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t at = buffer.size();
    buffer.resize(at + blockSize, 0);
    std::uint8_t* block = buffer.data() + at;
    // Block numbers are 16 bits wide, so the caller must keep the last number within that range.
    const auto number = static_cast<std::uint16_t>(firstNumber + b);
    const unsigned inBlock = static_cast<unsigned>(std::min<std::size_t>(perBlock, count - next));
    StoreU16(block, b + 1 < blocks ? static_cast<std::uint16_t>(number + 1) : nextAfterLast);
    StoreU16(block + 2, static_cast<std::uint16_t>(number - 1));
    // Holds the offset of the last record from the first, not a count: 10 records of 40 bytes give
    // 360, a single record gives 0.
    StoreU16(block + 4, static_cast<std::uint16_t>((int(inBlock) - 1) * int(recordSize)));
    // Keeps the source's pointer, not a copy, so the record memory must outlive the summary.
    if (summary) summary->push_back(BlockSummary{number, record(next), inBlock});
    for (unsigned i = 0; i < inBlock; ++i) {
      std::memcpy(block + 6 + std::size_t(i) * recordSize, record(next++), recordSize);
    }
    if (buffer.size() >= perWrite * blockSize || b + 1 == blocks) {
      if (DBIResult rc = out.Write(buffer.data(), buffer.size()); rc != DBIERR_NONE) return rc;
      buffer.clear();
    }
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
