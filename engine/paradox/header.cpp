/*
 * Turns the raw bytes of a file header into a TableHeader. ReadTableHeader reads the fixed part to
 * learn the header's length, then reads the whole header and hands it to ParseHeader, which works
 * on memory alone. The checks go from coarse to fine: whether this is a table at all, whether the
 * bytes are complete, whether descriptors and counts agree, and last the names. After a failure
 * the output may be partly filled, so the return code decides whether it can be used.
 */
#include "engine/paradox/header.h"

#include <cstring>

#include "engine/paradox/bytes.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

namespace {

// A NUL-terminated string at `pos` that must end before `limit`.
bool ReadCString(const std::uint8_t* data, std::size_t pos, std::size_t limit, std::string& out,
                 std::size_t* end = nullptr) {
  // Positions can come from offsets stored in the file, so this test must come first: with pos
  // above limit, limit - pos would wrap to a huge length.
  if (pos >= limit) return false;
  const void* nul = std::memchr(data + pos, 0, limit - pos);
  if (nul == nullptr) return false;
  std::size_t n = static_cast<const std::uint8_t*>(nul) - (data + pos);
  out.assign(reinterpret_cast<const char*>(data + pos), n);
  if (end) *end = pos + n + 1;
  return true;
}

// Names never make a header unreadable: bytes that cannot be converted under the recorded code
// page are read under the level-3 one, which defines every byte.
std::string NameToUtf8(const std::string& bytes, std::uint16_t codePage) {
  std::string out;
  // CodePageToUtf8 clears its output on entry, so the second attempt starts from an empty string.
  if (CodePageToUtf8(bytes, codePage, out) != DBIERR_NONE) {
    CodePageToUtf8(bytes, kLevel3TextCodePage, out);
  }
  return out;
}

// The tree types differ in layout from the rest: they have no extended part, no field names and
// wider records.
bool IsDataFileType(FileType t) {
  return t != FileType::PrimaryIndex && t != FileType::SecondaryTree &&
         t != FileType::CompositeTree;
}

}  // namespace

// 0 marks an unsupported version, and ParseHeader then reports that the file is not a table.
int TableLevelFromVersion(std::uint8_t v) {
  if (v == 3 || v == 4) return 3;
  if (v >= 5 && v <= 9) return 4;
  if (v == 10 || v == 11) return 5;
  if (v == 12) return 7;
  return 0;
}

// Gives the highest version that TableLevelFromVersion maps to the level, so the two agree: level
// 4 gives 9, and 9 gives level 4 again.
std::uint8_t VersionForLevel(int level) {
  switch (level) {
    case 3: return 4;
    case 4: return 9;
    case 5: return 11;
    case 7: return 12;
    default: return 0;
  }
}

bool IsAllowedBlockSizeCode(unsigned code) {
  return code == 1 || code == 2 || code == 3 || code == 4 || code == 8 || code == 16 ||
         code == 32;
}

int TableHeader::tableLevel() const { return TableLevelFromVersion(fileVersionID); }

bool TableHeader::encrypted() const {
  if (hasExtended && encryption2 != 0) return true;
  // With an extended part, the marker value in encryption1 does not itself mean encrypted;
  // encryption2, tested above, decides. Without one, any nonzero encryption1 does.
  return encryption1 != 0 && !(hasExtended && encryption1 == kLevel4EncryptionMarker);
}

bool TableHeader::isIndexTree() const { return !IsDataFileType(fileType); }

unsigned TableHeader::blockCapacity() const {
  // Guards the division by zero and the unsigned subtraction, which would wrap for a block smaller
  // than 6 bytes. With 2048-byte blocks and 100-byte records the result is 2042 / 100 = 20.
  if (recordSize == 0 || blockSize() <= 6) return 0;
  return (blockSize() - 6) / recordSize;
}

DBIResult ParseHeader(const std::uint8_t* d, std::size_t size, std::uint64_t fileSize,
                      TableHeader& h) {
  h = TableHeader{};
  // size counts the bytes in memory and fileSize those on disk; they differ because only the
  // header is loaded.
  if (size < kFixedHeaderSize || fileSize < kFixedHeaderSize) return DBIERR_NOTPARADOX;
  if (d[0x04] > 8) return DBIERR_NOTPARADOX;
  if (TableLevelFromVersion(d[0x39]) == 0) return DBIERR_NOTPARADOX;

  h.recordSize = LoadU16(d + 0x00);
  h.headerSize = LoadU16(d + 0x02);
  h.fileType = static_cast<FileType>(d[0x04]);
  h.blockSizeCode = d[0x05];
  h.numRecords = LoadU32(d + 0x06);
  h.usedBlocks = LoadU16(d + 0x0A);
  h.fileBlocks = LoadU16(d + 0x0C);
  h.firstBlock = LoadU16(d + 0x0E);
  h.lastBlock = LoadU16(d + 0x10);
  h.modifiedFlags1 = d[0x14];
  h.indexFieldNumber = d[0x15];
  h.indexRoot = LoadU16(d + 0x1E);
  h.indexLevels = d[0x20];
  h.numFields = LoadU16(d + 0x21);
  h.primaryKeyFields = LoadU16(d + 0x23);
  h.encryption1 = LoadU32(d + 0x25);
  h.sortOrderCode = d[0x29];
  h.modifiedFlags2 = d[0x2A];
  h.indexChangeCount = d[0x2C];
  h.changeCount1 = d[0x2D];
  h.changeCount2 = d[0x2E];
  h.writeProtected = d[0x38];
  h.fileVersionID = d[0x39];
  h.maxBlocks = LoadU16(d + 0x3A);
  h.auxPasswords = d[0x3D];
  h.autoIncrement = LoadU32(d + 0x49);
  h.firstFreeBlock = LoadU16(d + 0x4D);
  h.indexUpdateRequired = d[0x4F];
  h.realHeaderSize = LoadU16(d + 0x51);
  h.indexFlags = d[0x55];

  const bool dataFile = IsDataFileType(h.fileType);
  // Decides where the descriptors start: a version 4 table or an index tree has them right after
  // the fixed part, a version 5 data file after the extended part.
  h.hasExtended = dataFile && h.fileVersionID >= 5;
  const std::size_t varStart = h.hasExtended ? kExtendedHeaderEnd : kFixedHeaderSize;

  if (!IsAllowedBlockSizeCode(h.blockSizeCode)) return DBIERR_HEADERCORRUPT;
  // This and the next test must precede the extended reads below: together they ensure that at
  // least varStart bytes are in memory.
  if (h.headerSize < varStart) return DBIERR_HEADERCORRUPT;
  if (h.headerSize > fileSize || size < h.headerSize) return DBIERR_TRUNCATED;
  if (h.numFields == 0 || h.numFields > 255) return DBIERR_HEADERCORRUPT;
  const std::size_t limit = h.headerSize;
  const std::size_t n = h.numFields;

  if (h.hasExtended) {
    h.fileVerID2 = LoadU16(d + 0x58);
    h.encryption2 = LoadU32(d + 0x5C);
    h.fileUpdateTime = LoadU32(d + 0x60);
    h.hiFieldID = LoadU16(d + 0x64);
    h.codePage = LoadU16(d + 0x6A);
    h.changeCount4 = LoadU16(d + 0x70);
  }

  // Field descriptors.
  if (varStart + 2 * n > limit) return DBIERR_FLDDESCCORRUPT;
  unsigned width = 0;
  h.fields.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t code = d[varStart + 2 * i];
    std::uint8_t fsize = d[varStart + 2 * i + 1];
    if (!IsKnownFieldType(code) || !IsLegalSize(static_cast<FieldType>(code), fsize)) {
      // Emptied so that a failed parse does not leave a half-filled field list behind.
      h.fields.clear();
      return DBIERR_FLDDESCCORRUPT;
    }
    h.fields[i].type = static_cast<FieldType>(code);
    h.fields[i].size = fsize;
    width += FieldWidth(h.fields[i].type, fsize);
  }
  // A record in an index tree is six bytes wider than its fields, so a single 4-byte key makes a
  // record of 10.
  if (!dataFile) width += 6;
  // The stored record size must equal the sum of the field widths, and one record plus 6 bytes
  // must fit in a block, so blockCapacity is at least 1 from here on.
  if (h.recordSize != width || h.recordSize + 6u > h.blockSize()) return DBIERR_HEADERCORRUPT;
  if (h.primaryKeyFields > n) return DBIERR_HEADERCORRUPT;
  // The two flags must agree, but only for the two table types; in index files the key count is
  // bound by nothing more than the test above.
  if ((h.fileType == FileType::KeyedTable) != (h.primaryKeyFields > 0) &&
      (h.fileType == FileType::KeyedTable || h.fileType == FileType::UnkeyedTable)) {
    return DBIERR_HEADERCORRUPT;
  }

  // The blocks the header counts must be in the file, and the counts must fit the blocks.
  const std::uint64_t blocksEnd =
      std::uint64_t(h.headerSize) + std::uint64_t(h.fileBlocks) * h.blockSize();
  // Computed in 64 bits so that large counts cannot wrap. A 2048-byte header with 3 blocks of 2048
  // needs 8192 bytes; a longer file is accepted.
  if (blocksEnd > fileSize) return DBIERR_TRUNCATED;
  if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks) return DBIERR_HEADERCORRUPT;
  // Block numbers start at 1 and 0 means no block, so a table with records must name a first one.
  if (h.fileBlocks > 0 && h.firstBlock == 0 && h.numRecords > 0) return DBIERR_HEADERCORRUPT;
  if (std::uint64_t(h.numRecords) > std::uint64_t(h.fileBlocks) * h.blockCapacity()) {
    return DBIERR_HEADERCORRUPT;
  }

  const std::uint16_t textCodePage = h.hasExtended ? h.codePage : kLevel3TextCodePage;

  // Table name, after the descriptors, the table-name pointer and (data files) the field-name
  // pointers.
  std::size_t pos = varStart + 2 * n + 4 + (dataFile ? 4 * n : 0);
  // The name area has a fixed length however short the name is, so the field names begin at its
  // end and not after the name's NUL.
  const std::size_t nameArea = h.fileVersionID >= 12 ? 261 : 79;
  if (pos + nameArea > limit) return DBIERR_HEADERCORRUPT;
  {
    const void* nul = std::memchr(d + pos, 0, nameArea);
    // A name that fills the whole area has no NUL and is taken at full length.
    std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - (d + pos) : nameArea;
    h.tableName =
        NameToUtf8(std::string(reinterpret_cast<const char*>(d + pos), len), textCodePage);
  }
  pos += nameArea;

  if (dataFile) {
    for (std::size_t i = 0; i < n; ++i) {
      std::string name;
      // Names lie back to back in descriptor order, and each call moves pos past the NUL: after
      // "ID" it advances by 3.
      if (!ReadCString(d, pos, limit, name, &pos)) return DBIERR_FLDDESCCORRUPT;
      h.fields[i].name = NameToUtf8(name, textCodePage);
    }
  }

  if (h.hasExtended) {
    // Offsets stored in the extended part count from 0x58, so a stored 0x20 means position 0x78.
    // They come from the file, hence the limit test before reading.
    std::size_t numbersAt = 0x58 + std::size_t(LoadU16(d + 0x66));
    if (numbersAt + 2 * n > limit) return DBIERR_HEADERCORRUPT;
    h.fieldNumbers.resize(n);
    for (std::size_t i = 0; i < n; ++i) h.fieldNumbers[i] = LoadU16(d + numbersAt + 2 * i);
    std::size_t sortAt = 0x58 + std::size_t(LoadU16(d + 0x6E));
    if (!ReadCString(d, sortAt, limit, h.sortOrderName)) return DBIERR_HEADERCORRUPT;
    std::uint16_t indexNameOffset = LoadU16(d + 0x68);
    if (indexNameOffset != 0 && (h.fileType == FileType::CompositeData ||
                                 h.fileType == FileType::CompositeDataMaintained)) {
      std::string name;
      if (!ReadCString(d, 0x58 + std::size_t(indexNameOffset), limit, name)) {
        return DBIERR_HEADERCORRUPT;
      }
      h.indexName = NameToUtf8(name, textCodePage);
    }
  } else {
    h.sortOrderName = Level3SortOrderName(h.sortOrderCode);
  }

  // The copy is made last, so raw is filled only after a successful parse.
  h.raw.assign(d, d + h.headerSize);
  return DBIERR_NONE;
}

DBIResult ReadTableHeader(const std::filesystem::path& path, TableHeader& out) {
  out = TableHeader{};
  ReadOnlyFile file;
  if (DBIResult rc = file.Open(path); rc != DBIERR_NONE) return rc;
  if (file.size() < kFixedHeaderSize) return DBIERR_NOTPARADOX;
  std::uint8_t fixed[kFixedHeaderSize];
  if (DBIResult rc = file.ReadAt(0, fixed, sizeof fixed); rc != DBIERR_NONE) return rc;
  // A stored length below the fixed part is raised to it, so ParseHeader still gets enough bytes
  // to read the stored value itself and reject it as corrupt.
  std::size_t headerSize = std::max<std::size_t>(LoadU16(fixed + 0x02), kFixedHeaderSize);
  if (headerSize > file.size()) {
    // Let the parser say whether this is a table at all before calling it short.
    return ParseHeader(fixed, sizeof fixed, file.size(), out);
  }
  std::vector<std::uint8_t> bytes(headerSize);
  // Reads again from offset 0, since ParseHeader needs the fixed and variable parts in one
  // contiguous buffer.
  if (DBIResult rc = file.ReadAt(0, bytes.data(), bytes.size()); rc != DBIERR_NONE) return rc;
  return ParseHeader(bytes.data(), bytes.size(), file.size(), out);
}

}  // namespace engine::paradox
