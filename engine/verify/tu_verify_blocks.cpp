#include "engine/verify/tu_verify_blocks.h"

#include <algorithm>

#include "engine/paradox/bytes.h"

namespace engine {

using paradox::FileType;
using paradox::LoadU16;

DBIResult OpenTableStructure(const std::filesystem::path& path, paradox::ReadOnlyFile& file,
                             TableStructure& out, std::string* headerProblem) {
  out = TableStructure{};
  if (DBIResult rc = file.Open(path); rc != DBIERR_NONE) return rc;
  out.fileSize = file.size();
  if (out.fileSize < paradox::kFixedHeaderSize) return DBIERR_NOTPARADOX;
  std::uint8_t fixed[paradox::kFixedHeaderSize];
  if (DBIResult rc = file.ReadAt(0, fixed, sizeof fixed); rc != DBIERR_NONE) return rc;
  const auto type = static_cast<FileType>(fixed[0x04]);
  if (fixed[0x04] > 8 || paradox::TableLevelFromVersion(fixed[0x39]) == 0) {
    return DBIERR_NOTPARADOX;
  }
  if (type != FileType::KeyedTable && type != FileType::UnkeyedTable) return DBIERR_NOTPARADOX;
  const std::size_t headerSize = LoadU16(fixed + 0x02);
  if (headerSize < paradox::kFixedHeaderSize || headerSize > out.fileSize) {
    if (headerProblem) *headerProblem = "o tamanho do cabeçalho não cabe no arquivo";
    return DBIERR_HEADERCORRUPT;
  }
  std::vector<std::uint8_t> bytes(headerSize);
  if (DBIResult rc = file.ReadAt(0, bytes.data(), bytes.size()); rc != DBIERR_NONE) return rc;

  // The parser checks the counts against the file; here they are judged apart, so it is given
  // the header with its counts set to an empty table's.
  std::vector<std::uint8_t> neutral = bytes;
  for (std::size_t at : {0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}) {
    neutral[at] = 0;
  }
  paradox::TableHeader& h = out.header;
  DBIResult rc = paradox::ParseHeader(neutral.data(), neutral.size(), out.fileSize, h);
  if (rc != DBIERR_NONE) {
    if (headerProblem) {
      *headerProblem = rc == DBIERR_FLDDESCCORRUPT
                           ? "os descritores de campo são ilegíveis"
                           : "o cabeçalho é incoerente (tamanho de registro, de bloco ou campos)";
    }
    return rc == DBIERR_NOTPARADOX ? rc : rc == DBIERR_FLDDESCCORRUPT ? rc : DBIResult(DBIERR_HEADERCORRUPT);
  }
  h.numRecords = paradox::LoadU32(bytes.data() + 0x06);
  h.usedBlocks = LoadU16(bytes.data() + 0x0A);
  h.fileBlocks = LoadU16(bytes.data() + 0x0C);
  h.firstBlock = LoadU16(bytes.data() + 0x0E);
  h.lastBlock = LoadU16(bytes.data() + 0x10);
  h.raw = std::move(bytes);

  const std::uint64_t after = out.fileSize - h.headerSize;
  const std::uint64_t whole = after / h.blockSize();
  out.blocksInFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, 0xFFFF));
  out.partialBytes = static_cast<std::uint32_t>(after % h.blockSize());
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
  const int used = static_cast<std::int16_t>(LoadU16(block + 4)) + static_cast<int>(recordSize);
  head.declared = used < 0 || used % static_cast<int>(recordSize) != 0
                      ? -1
                      : used / static_cast<int>(recordSize);
  return head;
}

}  // namespace engine
