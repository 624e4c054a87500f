#pragma once
// Writes records into the blocks of a file: a chain 1..n in block-number order, each block
// filled with up to `perBlock` records. Used for .DB and .X data and for index-tree levels.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/paradox/file_io.h"
#include "engine/status.h"

namespace engine::paradox {

// What an index needs to know of each block written.
struct BlockSummary {
  std::uint16_t number = 0;
  const std::uint8_t* firstRecord = nullptr;
  unsigned count = 0;
};

// Record `i` of `count`, in the order they go into the file.
using RecordSource = std::function<const std::uint8_t*(std::size_t i)>;

// Number of blocks `count` records take at `perBlock` a block.
std::size_t BlocksFor(std::size_t count, unsigned perBlock);

// Writes the blocks to `out`, numbering them from `firstNumber` and linking them to
// `firstNumber - 1` before and to the next after (the last links to 0, or to `nextAfterLast`).
DBIResult WriteBlocks(AtomicFile& out, unsigned blockSize, unsigned recordSize, unsigned perBlock,
                      std::size_t count, const RecordSource& record, std::uint16_t firstNumber,
                      std::uint16_t nextAfterLast, std::vector<BlockSummary>* summary);

}  // namespace engine::paradox
