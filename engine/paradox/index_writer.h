#pragma once
// Builds an index tree file's blocks (.PX over a .DB, and later .Y over an .X) from the blocks
// of the data file it indexes: one level-1 entry per data block (its first key, its number,
// its record count, and a stored 0), upper levels over those until one root block holds them all. The root is
// block 1, then each level from the top down; all blocks form one chain in block-number order.
// Every block holds one entry less than it could, as Paradox's own index files do.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/paradox/block_writer.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header_writer.h"
#include "engine/status.h"

namespace engine::paradox {

struct IndexTree {
  std::vector<std::uint8_t> blocks;  // blockCount * blockSize bytes
  std::uint16_t blockCount = 0;
  std::uint8_t levels = 0;
  std::uint32_t entries = 0;  // in all levels together
};

// The block-size code (KB) for an index whose keys are `keyWidth` bytes: 2 KB as Paradox uses,
// or the smallest larger size whose blocks hold at least three entries.
std::uint8_t IndexBlockSizeCode(unsigned keyWidth);

// `dataBlocks` in chain order; each firstRecord starts with the key bytes.
DBIResult BuildIndexTree(const std::vector<BlockSummary>& dataBlocks, unsigned keyWidth,
                         unsigned blockSize, IndexTree& out);

// Builds the tree over `dataBlocks` in blocks of layout.blockSizeCode KB and writes it with
// the header `layout` describes (its chain counts set from the tree) into `out`, begun on
// `path` and flushed but not committed: the caller commits it in turn with the files it goes
// with.
DBIResult WriteIndexTreeFile(const std::filesystem::path& path, const FileHeaderLayout& layout,
                             const std::vector<BlockSummary>& dataBlocks, unsigned keyWidth,
                             AtomicFile& out);

}  // namespace engine::paradox
