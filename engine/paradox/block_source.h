#pragma once
// The blocks of a Paradox file (.DB, .PX, .X, .Y), as every reader of the engine sees them: the
// file's structure read apart from the counts that may be wrong, blocks read by number in large
// chunks, the head each block starts with, the walk along the chain and the walk along the free
// list. The strict reader, the verifier and the rebuild's salvage differ only in what they do
// with a fault the walk meets.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/file_io.h"
#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine::paradox {

constexpr std::size_t kBlockHeaderSize = 6;

// A table file opened with its structure (field descriptors, names, sizes) read. The block and
// record counts of the header are kept as the file has them, unchecked: the verifier judges
// them, the rebuild does without them.
struct TableStructure {
  TableHeader header;
  std::uint64_t fileSize = 0;
  // Whole blocks present in the file after the header (may be fewer than header.fileBlocks).
  std::uint32_t blocksInFile = 0;
  // Bytes of a last, partial block (a truncated file).
  std::uint32_t partialBytes = 0;
  std::vector<unsigned> offsets;  // where each field starts in a record
  unsigned keyWidth = 0;          // bytes of the primary key
};

// Opens the table file `path` (a .DB) into `file` and reads its structure. A status for a file
// that is not a table: DBIERR_NOSUCHTABLE, DBIERR_NOTAFILE, DBIERR_OSACCESS, DBIERR_NOTPARADOX
// (too short, unknown file type or version, an index file). DBIERR_HEADERCORRUPT or
// DBIERR_FLDDESCCORRUPT when the structure itself cannot be read; `headerProblem` then says what
// (UTF-8).
DBIResult OpenTableStructure(const std::filesystem::path& path, ReadOnlyFile& file,
                             TableStructure& out, std::string* headerProblem = nullptr);

// Whole blocks of `header`'s size that a file of `fileSize` bytes holds after its header (at
// most 65,535, the most a block number can name).
std::uint32_t WholeBlocksIn(const TableHeader& header, std::uint64_t fileSize);

// Reads blocks of a file by number, about a megabyte at a time. Only whole blocks present in
// the file can be read.
class BlockSource {
 public:
  BlockSource(const ReadOnlyFile& file, const TableHeader& header, std::uint32_t blocksInFile);
  BlockSource(const ReadOnlyFile& file, const TableStructure& table)
      : BlockSource(file, table.header, table.blocksInFile) {}
  // The bytes of block `number` (1-based), valid until the next call. DBIERR_INVALIDPARAM for a
  // number outside 1..blocksInFile, DBIERR_READERR when the system fails.
  DBIResult Read(std::uint32_t number, const std::uint8_t*& block);
  std::uint32_t blocks() const { return blocks_; }

 private:
  const ReadOnlyFile& file_;
  std::uint32_t headerSize_;
  std::uint32_t blockSize_;
  std::uint32_t blocks_;
  std::uint32_t chunkBlocks_;
  std::vector<std::uint8_t> chunk_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
};

// The head of a block, with the record count it declares (-1 when the count word holds no
// whole number of records; 0 for an empty block, whose word is minus one record).
struct BlockHead {
  std::uint16_t next = 0;
  std::uint16_t prev = 0;
  int declared = 0;
};
BlockHead ReadBlockHead(const std::uint8_t* block, unsigned recordSize);

// Why a walk along the chain stopped.
enum class ChainStop {
  End,         // a block whose next link is 0: the chain's end
  OutOfFile,   // a link to a block past the header's blocks
  PastEnd,     // a link to a block the file is too short to hold
  Loop,        // a link to a block met before
  ReadFailed,  // the system failed to read the block
};

// A record count the walk corrected (the walk goes on past it).
enum class CountFault {
  None,
  NoWholeRecords,  // the count word holds no whole number of records: taken as 0
  OverCapacity,    // more records declared than the block holds: taken as its capacity
};

// One block of the chain.
struct ChainStep {
  std::uint32_t number = 0;
  std::uint32_t previous = 0;           // the block before along the chain, 0 for the first
  const std::uint8_t* block = nullptr;  // valid until the next step
  BlockHead head;
  unsigned count = 0;           // records to take from it, within its capacity
  bool wrongBackLink = false;   // its back link is not the block before
  CountFault countFault = CountFault::None;
};

// Walks the chain of a file from its first block, each block at most once.
class ChainWalk {
 public:
  // `fileBlocks`: the blocks the header counts (source.blocks() are those the file holds).
  // `taken`, when given, marks blocks the walk must not enter (as if met before).
  ChainWalk(BlockSource& source, std::uint32_t firstBlock, std::uint32_t fileBlocks,
            unsigned recordSize, unsigned capacity, const std::vector<bool>* taken = nullptr);
  // The next block, or false once the walk stopped (stop() says why, stopLink() names the
  // block the last link pointed to, readStatus() the system's status of a failed read).
  bool Next(ChainStep& step);
  ChainStop stop() const { return stop_; }
  std::uint32_t stopLink() const { return current_; }
  std::uint32_t last() const { return previous_; }  // the last block walked, 0 for none
  DBIResult readStatus() const { return readStatus_; }
  // The blocks walked, by number (index 0 unused).
  const std::vector<bool>& reached() const { return reached_; }

 private:
  BlockSource& source_;
  std::uint32_t fileBlocks_;
  unsigned recordSize_;
  unsigned capacity_;
  const std::vector<bool>* taken_;
  std::uint32_t current_;
  std::uint32_t previous_ = 0;
  bool stopped_ = false;
  std::vector<bool> reached_;
  ChainStop stop_ = ChainStop::End;
  DBIResult readStatus_ = DBIERR_NONE;
};

enum class FreeListEnd {
  Sound,      // it ended with a 0 link
  Damaged,    // a link out of range, into the chain or back into the list
  Unread,     // a block of it could not be read
};

// Walks the free list from `firstFree` through the blocks' next links, marking each block it
// reaches in `free` (sized for every block number up to `limit`). A link outside 1..limit, to a
// block marked in `taken` or already in `free`, ends it as damaged; `badLink` then names it.
FreeListEnd WalkFreeList(BlockSource& source, std::uint32_t firstFree, std::uint32_t limit,
                         const std::vector<bool>& taken, std::vector<bool>& free,
                         std::uint32_t* badLink = nullptr);

}  // namespace engine::paradox
