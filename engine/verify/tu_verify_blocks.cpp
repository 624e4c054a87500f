/*
 * Opens a table file whose header may be damaged and reads its blocks by number.
 * OpenTableStructure comes first: it fills the TableStructure whose header size, block size and
 * block count BlockSource copies at construction, and it opens the file that BlockSource then
 * reads through a reference, so the file must outlive the source. ReadBlockHead decodes the first
 * six bytes of a block that was read.
 */
#include "engine/verify/tu_verify_blocks.h"

#include <algorithm>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header_offsets.h"

namespace engine {

using paradox::FileType;
using paradox::LoadU16;

DBIResult OpenTableStructure(const std::filesystem::path& path, paradox::ReadOnlyFile& file,
                             TableStructure& out, std::string* headerProblem) {
  out = TableStructure{};
  if (DBIResult rc = file.Open(path); rc != DBIERR_NONE) return rc;
  out.fileSize = file.size();
  if (out.fileSize < paradox::hdr::kFixedEnd) return DBIERR_NOTPARADOX;
  std::uint8_t fixed[paradox::hdr::kFixedEnd];
  if (DBIResult rc = file.ReadAt(0, fixed, sizeof fixed); rc != DBIERR_NONE) return rc;
  const auto type = static_cast<FileType>(fixed[paradox::hdr::kFileType]);
  if (fixed[paradox::hdr::kFileType] > 8 ||
      paradox::TableLevelFromVersion(fixed[paradox::hdr::kFileVersion]) == 0) {
    return DBIERR_NOTPARADOX;
  }
  if (type != FileType::KeyedTable && type != FileType::UnkeyedTable) return DBIERR_NOTPARADOX;
  const std::size_t headerSize = LoadU16(fixed + paradox::hdr::kHeaderSize);
  if (headerSize < paradox::hdr::kFixedEnd || headerSize > out.fileSize) {
    if (headerProblem) *headerProblem = "o tamanho do cabeçalho não cabe no arquivo";
    return DBIERR_HEADERCORRUPT;
  }
  // The counts are judged by the caller, against what the blocks hold.
  paradox::TableHeader& h = out.header;
  DBIResult rc = paradox::ReadHeader(file, paradox::HeaderCheck::LayoutOnly, h);
  // Read failures and refused access go back unchanged and without a problem text, since they say
  // nothing about the structure of the table.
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

  const std::uint64_t after = out.fileSize - h.headerSize;
  const std::uint64_t whole = after / h.blockSize();
  // Block links are 16-bit, so no block past 65535 can be addressed and the count is capped there.
  out.blocksInFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, 0xFFFF));
  out.partialBytes = static_cast<std::uint32_t>(after % h.blockSize());
  // Fields lie back to back: widths 4, 10 and 8 give offsets 0, 4 and 14. The key is made of the
  // leading fields, so with two key fields keyWidth is 14.
  unsigned at = 0;
  for (const paradox::FieldDef& f : h.fields) {
    out.offsets.push_back(at);
    at += paradox::FieldWidth(f.type, f.size);
  }
  for (std::size_t i = 0; i < h.primaryKeyFields && i < h.fields.size(); ++i) {
    out.keyWidth += paradox::FieldWidth(h.fields[i].type, h.fields[i].size);
  }
  return DBIERR_NONE;
}

BlockSource::BlockSource(const paradox::ReadOnlyFile& file, const TableStructure& table)
    : file_(file),
      headerSize_(table.header.headerSize),
      blockSize_(table.header.blockSize()),
      blocks_(table.blocksInFile),
      chunkBlocks_(std::max<std::uint32_t>(1, (1u << 20) / table.header.blockSize())) {}

DBIResult BlockSource::Read(std::uint32_t number, const std::uint8_t*& block) {
  if (number == 0 || number > blocks_) return DBIERR_INVALIDPARAM;
  if (count_ == 0 || number < first_ || number >= first_ + count_) {
    const std::uint32_t n = std::min(chunkBlocks_, blocks_ - number + 1);
    chunk_.resize(std::size_t(n) * blockSize_);
    // Cleared before the read, which overwrites chunk_: if it fails, the next call must not take
    // the buffer for the blocks it held before.
    count_ = 0;
    const std::uint64_t offset = headerSize_ + std::uint64_t(number - 1) * blockSize_;
    if (DBIResult rc = file_.ReadAt(offset, chunk_.data(), chunk_.size()); rc != DBIERR_NONE) {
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
  // The count word is the signed offset of the last record from the first, so one record size is
  // added: with 50-byte records, 100 gives 150 / 50 = 3 records, 0 gives one, -50 an empty block,
  // and -60 is declared as -1. recordSize must not be zero.
  const int used = static_cast<std::int16_t>(LoadU16(block + 4)) + static_cast<int>(recordSize);
  head.declared = used < 0 || used % static_cast<int>(recordSize) != 0
                      ? -1
                      : used / static_cast<int>(recordSize);
  return head;
}

}  // namespace engine
