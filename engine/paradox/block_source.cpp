/*
 * Validates a table file's header and layout, then gives access to its data blocks by number.
 * OpenTableStructure yields the header and block count that a BlockSource is built on; ChainWalk
 * and WalkFreeList follow the next links from block to block through that source. Block numbers
 * start at 1, and 0 ends a chain. Block pointers lead into the source's buffer, so a later Read
 * may invalidate them.
 */
#include "engine/paradox/block_source.h"

#include <algorithm>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header_offsets.h"

namespace engine::paradox {

DBIResult OpenTableStructure(const std::filesystem::path& path, ReadOnlyFile& file,
                             TableStructure& out, std::string* headerProblem) {
  out = TableStructure{};
  if (DBIResult rc = file.Open(path); rc != DBIERR_NONE) return rc;
  out.fileSize = file.size();
  if (out.fileSize < hdr::kFixedEnd) return DBIERR_NOTPARADOX;
  std::uint8_t fixed[hdr::kFixedEnd];
  if (DBIResult rc = file.ReadAt(0, fixed, sizeof fixed); rc != DBIERR_NONE) return rc;
  const auto type = static_cast<FileType>(fixed[hdr::kFileType]);
  if (fixed[hdr::kFileType] > 8 ||
      TableLevelFromVersion(fixed[hdr::kFileVersion]) == 0) {
    return DBIERR_NOTPARADOX;
  }
  if (type != FileType::KeyedTable && type != FileType::UnkeyedTable) return DBIERR_NOTPARADOX;
  const std::size_t headerSize = LoadU16(fixed + hdr::kHeaderSize);
  // The header must hold at least the fixed part and end within the file.
  if (headerSize < hdr::kFixedEnd || headerSize > out.fileSize) {
    if (headerProblem) *headerProblem = "o tamanho do cabeçalho não cabe no arquivo";
    return DBIERR_HEADERCORRUPT;
  }
  // The counts are judged by the caller, against what the blocks hold.
  TableHeader& h = out.header;
  DBIResult rc = ReadHeader(file, HeaderCheck::LayoutOnly, h);
  // These two tell of the disk or of access rights, not of the content, so they are returned
  // without a description of header damage.
  if (rc == DBIERR_READERR || rc == DBIERR_OSACCESS) return rc;
  if (rc != DBIERR_NONE) {
    if (headerProblem) {
      *headerProblem = rc == DBIERR_FLDDESCCORRUPT
                           ? "os descritores de campo são ilegíveis"
                           : "o cabeçalho é incoerente (tamanho de registro, de bloco ou campos)";
    }
    return rc == DBIERR_NOTPARADOX || rc == DBIERR_FLDDESCCORRUPT ? rc
                                                                  : DBIResult(DBIERR_HEADERCORRUPT);
  }

  out.blocksInFile = WholeBlocksIn(h, out.fileSize);
  // The bytes after the last whole block: with a 2048-byte header and 4096-byte blocks, a file of
  // 12288 bytes has 2 blocks and 2048 bytes over.
  out.partialBytes = static_cast<std::uint32_t>((out.fileSize - h.headerSize) % h.blockSize());
  unsigned at = 0;
  for (const FieldDef& f : h.fields) {
    // Each offset is the sum of the widths before it: widths 10, 8, 4 give 0, 10, 18.
    out.offsets.push_back(at);
    at += FieldWidth(f.type, f.size);
  }
  for (std::size_t i = 0; i < h.primaryKeyFields && i < h.fields.size(); ++i) {
    out.keyWidth += FieldWidth(h.fields[i].type, h.fields[i].size);
  }
  return DBIERR_NONE;
}

std::uint32_t WholeBlocksIn(const TableHeader& header, std::uint64_t fileSize) {
  if (fileSize <= header.headerSize || header.blockSize() == 0) return 0;
  const std::uint64_t whole = (fileSize - header.headerSize) / header.blockSize();
  // Links between blocks are 16 bits wide, so no block past 65535 could be reached.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, 0xFFFF));
}

BlockSource::BlockSource(const ReadOnlyFile& file, const TableHeader& header,
                         std::uint32_t blocksInFile)
    : file_(file),
      headerSize_(header.headerSize),
      blockSize_(header.blockSize()),
      blocks_(blocksInFile),
      chunkBlocks_(std::max<std::uint32_t>(1, (1u << 20) / std::max<std::uint32_t>(1, header.blockSize()))) {}

DBIResult BlockSource::Read(std::uint32_t number, const std::uint8_t*& block) {
  if (number == 0 || number > blocks_) return DBIERR_INVALIDPARAM;
  // The buffer starts at the block asked for and runs forward, so ascending reads mostly hit it,
  // while a step back before first_ reads anew.
  if (count_ == 0 || number < first_ || number >= first_ + count_) {
    const std::uint32_t n = std::min(chunkBlocks_, blocks_ - number + 1);
    chunk_.resize(std::size_t(n) * blockSize_);
    // Cleared before reading, so after a failure the half-filled buffer is not taken for valid
    // blocks.
    count_ = 0;
    const std::uint64_t offset = headerSize_ + std::uint64_t(number - 1) * blockSize_;
    if (DBIResult rc = file_.ReadAt(offset, chunk_.data(), chunk_.size()); rc != DBIERR_NONE) {
      // The block lies within the count the source was given, so running out of file here is
      // reported as a read error.
      return rc == DBIERR_TRUNCATED ? DBIResult(DBIERR_READERR) : rc;
    }
    first_ = number;
    count_ = n;
  }
  block = chunk_.data() + std::size_t(number - first_) * blockSize_;
  return DBIERR_NONE;
}

BlockHead ReadBlockHead(const std::uint8_t* block, unsigned recordSize) {
  BlockHead head;
  head.next = LoadU16(block);
  head.prev = LoadU16(block + 2);
  // The stored value is signed and gives the last record's offset from the first, hence one
  // recordSize is added. With 50-byte records, 100 means 3 records, -50 means none, and 120 gives
  // 170, no whole number of records, so -1. recordSize must not be 0.
  const int used = static_cast<std::int16_t>(LoadU16(block + 4)) + static_cast<int>(recordSize);
  head.declared = used < 0 || used % static_cast<int>(recordSize) != 0
                      ? -1
                      : used / static_cast<int>(recordSize);
  return head;
}

ChainWalk::ChainWalk(BlockSource& source, std::uint32_t firstBlock, std::uint32_t fileBlocks,
                     unsigned recordSize, unsigned capacity, const std::vector<bool>* taken)
    : source_(source),
      fileBlocks_(fileBlocks),
      recordSize_(recordSize),
      capacity_(capacity),
      taken_(taken),
      current_(firstBlock),
      reached_(std::size_t(std::max(fileBlocks, source.blocks())) + 1, false) {}

bool ChainWalk::Next(ChainStep& step) {
  if (stopped_) return false;
  auto end = [&](ChainStop why) {
    // Keeps the walk ended: later calls return false and stop_ keeps its first reason.
    stopped_ = true;
    stop_ = why;
    return false;
  };
  const std::uint32_t n = current_;
  if (n == 0) return end(ChainStop::End);
  if (n > fileBlocks_) return end(ChainStop::OutOfFile);
  if (n > source_.blocks()) return end(ChainStop::PastEnd);
  // The range checks above must come first, as they keep n inside reached_. A block marked in
  // taken ends the walk as a loop does, even on its first visit here.
  if (reached_[n] || (taken_ && n < taken_->size() && (*taken_)[n])) return end(ChainStop::Loop);
  reached_[n] = true;
  const std::uint8_t* b = nullptr;
  if (DBIResult rc = source_.Read(n, b); rc != DBIERR_NONE) {
    readStatus_ = rc;
    return end(ChainStop::ReadFailed);
  }
  step = ChainStep{};
  step.number = n;
  step.previous = previous_;
  step.block = b;
  step.head = ReadBlockHead(b, recordSize_);
  // A wrong back link is only noted; the walk goes on along the next links.
  step.wrongBackLink = step.head.prev != previous_;
  if (step.head.declared < 0) {
    step.countFault = CountFault::NoWholeRecords;
  } else if (static_cast<unsigned>(step.head.declared) > capacity_) {
    step.countFault = CountFault::OverCapacity;
    // Cut to what a block can hold, so a caller going by count stays within the block's records.
    step.count = capacity_;
  } else {
    step.count = static_cast<unsigned>(step.head.declared);
  }
  previous_ = n;
  current_ = step.head.next;
  return true;
}

FreeListEnd WalkFreeList(BlockSource& source, std::uint32_t firstFree, std::uint32_t limit,
                         const std::vector<bool>& taken, std::vector<bool>& free,
                         std::uint32_t* badLink) {
  // Each block is marked once, so the walk ends within `limit` steps.
  for (std::uint32_t n = firstFree; n != 0;) {
    // Stops at a block that is out of range, in use, or already on the free list, the last of
    // which also catches loops. A number beyond the end of taken counts as not in use, but one
    // beyond free is damage, so free needs limit + 1 entries to cover the whole range.
    if (n > limit || n >= free.size() || (n < taken.size() && taken[n]) || free[n]) {
      if (badLink) *badLink = n;
      return FreeListEnd::Damaged;
    }
    // Marked before the read, so a block that turns out unreadable still counts as free.
    free[n] = true;
    const std::uint8_t* b = nullptr;
    if (source.Read(n, b) != DBIERR_NONE) return FreeListEnd::Unread;
    n = LoadU16(b);
  }
  return FreeListEnd::Sound;
}

}  // namespace engine::paradox
