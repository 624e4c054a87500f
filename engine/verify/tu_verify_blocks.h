#pragma once
// Low-level access to a table file for the verifier and the rebuild, which must look at a
// damaged file as it is: its structure read apart from the counts that may be wrong, and any
// block read by its number, whether the chain reaches it or not.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/paradox/file_io.h"
#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine {

// A table file opened with its structure (field descriptors, names, sizes) read. The block and
// record counts of the header are kept as the file has them, unchecked: the verifier judges
// them, the rebuild does without them.
struct TableStructure {
  paradox::TableHeader header;
  std::uint64_t fileSize = 0;
  // Whole blocks present in the file after the header (may be fewer than header.fileBlocks).
  std::uint32_t blocksInFile = 0;
  // Bytes of a last, partial block (a truncated file).
  std::uint32_t partialBytes = 0;
  std::vector<unsigned> offsets;  // where each field starts in a record
  unsigned keyWidth = 0;          // bytes of the primary key
};

// Opens `path` into `file` and reads its structure. A status for a file that is not a table:
// DBIERR_NOSUCHTABLE, DBIERR_NOTAFILE, DBIERR_OSACCESS, DBIERR_NOTPARADOX (too short, unknown
// file type or version, an index file). DBIERR_HEADERCORRUPT or DBIERR_FLDDESCCORRUPT when the
// structure itself cannot be read; `headerProblem` then says what (UTF-8).
DBIResult OpenTableStructure(const std::filesystem::path& path, paradox::ReadOnlyFile& file,
                             TableStructure& out, std::string* headerProblem = nullptr);

// Reads blocks of a file by number, about a megabyte at a time. Only whole blocks present in
// the file can be read.
class BlockSource {
 public:
  BlockSource(const paradox::ReadOnlyFile& file, const TableStructure& table);
  // The bytes of block `number` (1-based), valid until the next call. DBIERR_INVALIDPARAM for a
  // number outside 1..blocksInFile, DBIERR_READERR when the system fails.
  DBIResult Read(std::uint32_t number, const std::uint8_t*& block);

 private:
  const paradox::ReadOnlyFile& file_;
  std::uint32_t headerSize_;
  std::uint32_t blockSize_;
  std::uint32_t blocks_;
  std::uint32_t chunkBlocks_;
  std::vector<std::uint8_t> chunk_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
};

// The header of a data block, with the record count it declares (-1 when the count word holds
// no whole number of records).
struct BlockHead {
  std::uint16_t next = 0;
  std::uint16_t prev = 0;
  int declared = 0;
};
BlockHead ReadBlockHead(const std::uint8_t* block, unsigned recordSize);

}  // namespace engine
