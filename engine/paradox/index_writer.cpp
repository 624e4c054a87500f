/*
 * Builds the blocks of an index tree in memory and writes them behind a matching header.
 * BuildIndexTree first counts the blocks each level needs, from the bottom up, then numbers them
 * from the root down, and last fills the levels from the bottom, each one yielding the entries of
 * the next. WriteIndexTreeFile passes the resulting counts to SetChainCounts and leaves the commit
 * to its caller.
 */
#include "engine/paradox/index_writer.h"

#include <cstring>

#include "engine/paradox/bytes.h"
#include "engine/paradox/index_entry.h"

namespace engine::paradox {

namespace {

// `key` points into the caller's data and is handed up from level to level, so the summaries' key
// bytes must outlive the build. `count` has 32 bits here and is cut to 16 when stored.
struct Entry {
  const std::uint8_t* key;
  std::uint16_t block;
  std::uint32_t count;
};

unsigned EntriesPerBlock(unsigned keyWidth, unsigned blockSize) {
  // Takes off the 6-byte block head and adds 6 bytes of index words to each key. A 4-byte key in
  // 2,048 bytes gives 2,042 / 10 = 204, less one: 203.
  unsigned capacity = (blockSize - 6) / (keyWidth + 6);
  return capacity > 0 ? capacity - 1 : 0;
}

}  // namespace

std::uint8_t IndexBlockSizeCode(unsigned keyWidth) {
  for (std::uint8_t code : {2, 4, 8, 16, 32}) {
    if (EntriesPerBlock(keyWidth, code * 1024u) >= 2) return code;
  }
  // A key too wide for even 32 KB ends up here too; BuildIndexTree then refuses it with
  // DBIERR_INVALIDPARAM.
  return 32;
}

DBIResult BuildIndexTree(const std::vector<BlockSummary>& dataBlocks, unsigned keyWidth,
                         unsigned blockSize, IndexTree& out) {
  out = IndexTree{};
  if (dataBlocks.empty()) return DBIERR_NONE;
  const unsigned per = EntriesPerBlock(keyWidth, blockSize);
  // With one entry per block a level would need as many blocks as the one below, and the loop that
  // counts levels would not end.
  if (per < 2) return DBIERR_INVALIDPARAM;
  const unsigned entrySize = keyWidth + 6;

  // Blocks per level, bottom (level 1) first, until one block holds a level.
  std::vector<std::size_t> blocksAt;
  // With 203 entries per block, 500 data blocks need 3 blocks at level 1 and 1 above: blocksAt is
  // {3, 1}, the root is block 1 and level 1 takes blocks 2 to 4.
  std::size_t entries = dataBlocks.size();
  while (true) {
    std::size_t blocks = BlocksFor(entries, per);
    blocksAt.push_back(blocks);
    if (blocks == 1) break;
    entries = blocks;
  }
  std::size_t total = 0;
  for (std::size_t b : blocksAt) total += b;
  // Block numbers and the block count are 16-bit, so this must precede the casts below.
  if (total > 0xFFFF) return DBIERR_TABLEFULL;
  const std::size_t levels = blocksAt.size();

  // Block numbers: the root is 1, then each level from the top down.
  std::vector<std::uint16_t> firstNumber(levels);
  std::size_t number = 1;
  for (std::size_t l = levels; l-- > 0;) {
    firstNumber[l] = static_cast<std::uint16_t>(number);
    number += blocksAt[l];
  }

  out.blocks.assign(total * blockSize, 0);
  out.blockCount = static_cast<std::uint16_t>(total);
  out.levels = static_cast<std::uint8_t>(levels);

  std::vector<Entry> level;
  level.reserve(dataBlocks.size());
  for (const BlockSummary& b : dataBlocks) level.push_back(Entry{b.firstRecord, b.number, b.count});
  for (std::size_t l = 0; l < levels; ++l) {
    std::vector<Entry> above;
    for (std::size_t b = 0; b < blocksAt[l]; ++b) {
      const auto blockNumber = static_cast<std::uint16_t>(firstNumber[l] + b);
      std::uint8_t* block = out.blocks.data() + std::size_t(blockNumber - 1) * blockSize;
      const std::size_t from = b * per;
      const std::size_t n = std::min<std::size_t>(per, level.size() - from);
      // The links follow block numbers straight across level boundaries; 0 marks either end of the
      // chain.
      StoreU16(block, blockNumber < total ? static_cast<std::uint16_t>(blockNumber + 1) : 0);
      StoreU16(block + 2, static_cast<std::uint16_t>(blockNumber - 1));
      // Holds the offset of the last entry from the first, not a count: 3 entries of 10 bytes give
      // 20, a single entry gives 0.
      StoreU16(block + 4, static_cast<std::uint16_t>((int(n) - 1) * int(entrySize)));
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = level[from + i];
        std::uint8_t* at = block + 6 + i * entrySize;
        std::memcpy(at, e.key, keyWidth);
        EncodeIndexWord(e.block, at + keyWidth);
        EncodeIndexWord(e.count, at + keyWidth + 2);
        EncodeIndexWord(0, at + keyWidth + 4);
        sum += e.count;
      }
      out.entries += static_cast<std::uint32_t>(n);
      // The block is represented one level up by its first key, its number and the uncut sum of
      // its counts.
      above.push_back(Entry{level[from].key, blockNumber, sum});
    }
    level = std::move(above);
  }
  return DBIERR_NONE;
}

DBIResult WriteIndexTreeFile(const std::filesystem::path& path, const FileHeaderLayout& layout,
                             const std::vector<BlockSummary>& dataBlocks, unsigned keyWidth,
                             AtomicFile& out) {
  IndexTree tree;
  if (DBIResult rc = BuildIndexTree(dataBlocks, keyWidth, layout.blockSizeCode * 1024u, tree);
      rc != DBIERR_NONE) {
    return rc;
  }
  std::vector<std::uint8_t> header;
  if (DBIResult rc = BuildFileHeader(layout, header); rc != DBIERR_NONE) return rc;
  // BuildIndexTree numbers from the top, so the root is block 1. This must follow BuildFileHeader,
  // which sizes the buffer and stores the file type.
  SetChainCounts(header, ChainCounts{tree.entries, tree.blockCount, 1, tree.levels});
  // Tree and header are complete before the output is begun, so an error in building either leaves
  // `out` untouched.
  if (DBIResult rc = out.Begin(path); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = out.Write(header.data(), header.size()); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = out.Write(tree.blocks.data(), tree.blocks.size()); rc != DBIERR_NONE) {
    return rc;
  }
  return out.Flush();
}

}  // namespace engine::paradox
