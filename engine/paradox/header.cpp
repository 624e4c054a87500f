/*
 * Decodes the header of a Paradox file from bytes into a TableHeader and checks it in two stages.
 * The layout stage reads the fixed part, then the extended part where there is one, then the
 * descriptors and names, whose positions depend on the file type, version and field count. The
 * counts stage compares blocks and records with the file size and relies on sizes the layout stage
 * has accepted. Reading from a file takes two reads, since the fixed part tells how long the whole
 * header is. Small helpers map versions to levels and choose the code page in which names are
 * read.
 */
#include "engine/paradox/header.h"

#include <algorithm>
#include <cstring>

#include "engine/paradox/bytes.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header_offsets.h"
#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

namespace {

// A NUL-terminated string at `pos` that must end before `limit`.
bool ReadCString(const std::uint8_t* data, std::size_t pos, std::size_t limit, std::string& out,
                 std::size_t* end = nullptr) {
  // Tested first because limit - pos is unsigned and would wrap to a huge length. The position is
  // taken by value, so a caller may pass the address of its own position as `end` and step from
  // string to string.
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
  if (CodePageToUtf8(bytes, codePage, out) != DBIERR_NONE) {
    CodePageToUtf8(bytes, kLevel3TextCodePage, out);
  }
  return out;
}

// Index trees differ in three ways the decoder depends on: they have no extended part, no field
// names, and 6 bytes in each record beyond the key fields.
bool IsDataFileType(FileType t) {
  return t != FileType::PrimaryIndex && t != FileType::SecondaryTree &&
         t != FileType::CompositeTree;
}

}  // namespace

int TableLevelFromVersion(std::uint8_t v) {
  if (v == 3 || v == 4) return 3;
  if (v >= 5 && v <= 9) return 4;
  if (v == 10 || v == 11) return 5;
  if (v == 12) return 7;
  return 0;
}

// Gives the highest version of the range TableLevelFromVersion maps to the level: level 4 gives 9,
// which reads back as level 4. There is no level 6, so it gives 0 like any other unknown level.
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

std::uint16_t TextCodePage(std::uint16_t recorded, std::string_view sortOrderName) {
  if (recorded != 0) return recorded;
  const std::uint16_t usual = UsualCodePage(sortOrderName);
  return usual != 0 ? usual : kLevel3TextCodePage;
}

std::uint16_t TableHeader::textCodePage() const {
  return TextCodePage(hasExtended ? codePage : 0, sortOrderName);
}

int TableHeader::tableLevel() const { return TableLevelFromVersion(fileVersionID); }

// With an extended part, the marker in encryption1 only says to look in encryption2: marker and 0
// there mean a plain file. Without an extended part, any nonzero encryption1, even the marker's
// value, counts as encrypted.
bool TableHeader::encrypted() const {
  if (hasExtended && encryption2 != 0) return true;
  return encryption1 != 0 && !(hasExtended && encryption1 == kLevel4EncryptionMarker);
}

bool TableHeader::isIndexTree() const { return !IsDataFileType(fileType); }

unsigned TableHeader::blockCapacity() const {
  // Guards the division, and the subtraction from wrapping, for a header that was not decoded. For
  // example, 2 KB blocks and 100-byte records give (2048 - 6) / 100 = 20.
  if (recordSize == 0 || blockSize() <= 6) return 0;
  return (blockSize() - 6) / recordSize;
}

DBIResult DecodeHeaderLayout(const std::uint8_t* d, std::size_t size, std::uint64_t fileSize,
                             TableHeader& h) {
  h = TableHeader{};
  // `size` is what the buffer holds and `fileSize` what the file holds; they differ when only the
  // start of a file was read. All fixed-part loads below rest on this check.
  if (size < hdr::kFixedEnd || fileSize < hdr::kFixedEnd) return DBIERR_NOTPARADOX;
  if (d[hdr::kFileType] > 8) return DBIERR_NOTPARADOX;
  if (TableLevelFromVersion(d[hdr::kFileVersion]) == 0) return DBIERR_NOTPARADOX;

  h.recordSize = LoadU16(d + hdr::kRecordSize);
  h.headerSize = LoadU16(d + hdr::kHeaderSize);
  h.fileType = static_cast<FileType>(d[hdr::kFileType]);
  h.blockSizeCode = d[hdr::kBlockSizeCode];
  h.numRecords = LoadU32(d + hdr::kNumRecords);
  h.usedBlocks = LoadU16(d + hdr::kUsedBlocks);
  h.fileBlocks = LoadU16(d + hdr::kFileBlocks);
  h.firstBlock = LoadU16(d + hdr::kFirstBlock);
  h.lastBlock = LoadU16(d + hdr::kLastBlock);
  h.modifiedFlags1 = d[hdr::kModifiedFlags1];
  h.indexFieldNumber = d[hdr::kIndexFieldNumber];
  h.indexRoot = LoadU16(d + hdr::kIndexRoot);
  h.indexLevels = d[hdr::kIndexLevels];
  h.numFields = LoadU16(d + hdr::kNumFields);
  h.primaryKeyFields = LoadU16(d + hdr::kPrimaryKeyFields);
  h.encryption1 = LoadU32(d + hdr::kEncryption1);
  h.sortOrderCode = d[hdr::kSortOrder];
  h.modifiedFlags2 = d[hdr::kModifiedFlags2];
  h.indexChangeCount = d[hdr::kIndexChangeCount];
  h.changeCount1 = d[hdr::kChangeCount1];
  h.changeCount2 = d[hdr::kChangeCount2];
  h.writeProtected = d[hdr::kWriteProtected];
  h.fileVersionID = d[hdr::kFileVersion];
  h.maxBlocks = LoadU16(d + hdr::kMaxBlocks);
  h.auxPasswords = d[hdr::kAuxPasswords];
  h.autoIncrement = LoadU32(d + hdr::kAutoIncrement);
  h.firstFreeBlock = LoadU16(d + hdr::kFirstFreeBlock);
  h.indexUpdateRequired = d[hdr::kIndexUpdateRequired];
  h.realHeaderSize = LoadU16(d + hdr::kRealHeaderSize);
  h.indexFlags = d[hdr::kIndexFlags];

  const bool dataFile = IsDataFileType(h.fileType);
  h.hasExtended = dataFile && h.fileVersionID >= 5;
  // The variable part starts at 0x78 after an extended part, otherwise at 0x58.
  const std::size_t varStart = h.hasExtended ? hdr::kExtendedEnd : hdr::kFixedEnd;

  if (!IsAllowedBlockSizeCode(h.blockSizeCode)) return DBIERR_HEADERCORRUPT;
  if (h.headerSize < varStart) return DBIERR_HEADERCORRUPT;
  // From here on headerSize lies within both the file and the buffer, so a position checked
  // against `limit` can be read. With the check before it, this also covers the extended part's
  // loads.
  if (h.headerSize > fileSize || size < h.headerSize) return DBIERR_TRUNCATED;
  if (h.numFields == 0 || h.numFields > 255) return DBIERR_HEADERCORRUPT;
  const std::size_t limit = h.headerSize;
  const std::size_t n = h.numFields;

  if (h.hasExtended) {
    h.fileVerID2 = LoadU16(d + hdr::kFileVerID2);
    h.encryption2 = LoadU32(d + hdr::kEncryption2);
    h.fileUpdateTime = LoadU32(d + hdr::kFileUpdateTime);
    h.hiFieldID = LoadU16(d + hdr::kHiFieldID);
    h.codePage = LoadU16(d + hdr::kCodePage);
    h.changeCount4 = LoadU16(d + hdr::kChangeCount4);
  }

  // Field descriptors.
  if (varStart + 2 * n > limit) return DBIERR_FLDDESCCORRUPT;
  // Sums the widths the descriptors imply, to be compared with the recorded record size.
  unsigned width = 0;
  h.fields.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t code = d[varStart + 2 * i];
    std::uint8_t fsize = d[varStart + 2 * i + 1];
    if (!IsKnownFieldType(code) || !IsLegalSize(static_cast<FieldType>(code), fsize)) {
      // No partly filled field list is left behind for a caller that looks at the header after a
      // failure.
      h.fields.clear();
      return DBIERR_FLDDESCCORRUPT;
    }
    h.fields[i].type = static_cast<FieldType>(code);
    h.fields[i].size = fsize;
    width += FieldWidth(h.fields[i].type, fsize);
  }
  // An index-tree record carries 6 bytes after its key, so a 4-byte key needs a recorded size of
  // 10.
  if (!dataFile) width += 6;
  if (h.recordSize != width || h.recordSize + 6u > h.blockSize()) return DBIERR_HEADERCORRUPT;
  if (h.primaryKeyFields > n) return DBIERR_HEADERCORRUPT;
  // Only the two table types must agree with the key count: a keyed table needs at least one key
  // field and an unkeyed one none. Other file types pass whatever their count is.
  if ((h.fileType == FileType::KeyedTable) != (h.primaryKeyFields > 0) &&
      (h.fileType == FileType::KeyedTable || h.fileType == FileType::UnkeyedTable)) {
    return DBIERR_HEADERCORRUPT;
  }

  // Table name, after the descriptors, the table-name pointer and (data files) the field-name
  // pointers.
  std::size_t pos = varStart + 2 * n + 4 + (dataFile ? 4 * n : 0);
  // The name area has a fixed length that depends on the version. In a version-12 table of 3
  // fields it starts at 120 + 6 + 4 + 12 = 142, and the field names follow at 403.
  const std::size_t nameArea = h.fileVersionID >= 12 ? 261 : 79;
  if (pos + nameArea > limit) return DBIERR_HEADERCORRUPT;
  std::string tableNameBytes;
  {
    // A name that fills its area without a NUL is accepted at full length, unlike the field names
    // below.
    const void* nul = std::memchr(d + pos, 0, nameArea);
    std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - (d + pos) : nameArea;
    tableNameBytes.assign(reinterpret_cast<const char*>(d + pos), len);
  }
  // Steps over the whole area, not just the name's length, to reach the first field name.
  pos += nameArea;

  if (dataFile) {
    h.fieldNameBytes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The names lie one after another, so each call moves `pos` past the NUL to the next.
      if (!ReadCString(d, pos, limit, h.fieldNameBytes[i], &pos)) return DBIERR_FLDDESCCORRUPT;
    }
  }

  std::string indexNameBytes;
  if (h.hasExtended) {
    // Stored offsets count from 0x58, so a stored 0x40 means position 0x98. They come from the
    // file and are checked against the limit before use.
    std::size_t numbersAt =
        hdr::kVariableOffsetBase + std::size_t(LoadU16(d + hdr::kFieldNumbersOffset));
    if (numbersAt + 2 * n > limit) return DBIERR_HEADERCORRUPT;
    h.fieldNumbers.resize(n);
    for (std::size_t i = 0; i < n; ++i) h.fieldNumbers[i] = LoadU16(d + numbersAt + 2 * i);
    std::size_t sortAt =
        hdr::kVariableOffsetBase + std::size_t(LoadU16(d + hdr::kSortOrderNameOffset));
    if (!ReadCString(d, sortAt, limit, h.sortOrderName)) return DBIERR_HEADERCORRUPT;
    std::uint16_t indexNameOffset = LoadU16(d + hdr::kIndexNameOffset);
    if (indexNameOffset != 0 && (h.fileType == FileType::CompositeData ||
                                 h.fileType == FileType::CompositeDataMaintained)) {
      if (!ReadCString(d, hdr::kVariableOffsetBase + std::size_t(indexNameOffset), limit,
                       indexNameBytes)) {
        return DBIERR_HEADERCORRUPT;
      }
    }
  } else {
    h.sortOrderName = Level3SortOrderName(h.sortOrderCode);
  }

  // Names are read in the table's code page, which the sort order tells where the header
  // records none.
  const std::uint16_t textCodePage = h.textCodePage();
  h.tableName = NameToUtf8(tableNameBytes, textCodePage);
  // Runs over the stored names, of which an index tree has none, so its fields keep empty names.
  for (std::size_t i = 0; i < h.fieldNameBytes.size(); ++i) {
    h.fields[i].name = NameToUtf8(h.fieldNameBytes[i], textCodePage);
  }
  h.indexName = NameToUtf8(indexNameBytes, textCodePage);

  // Copied last, so the raw bytes are present only when the whole layout was accepted.
  h.raw.assign(d, d + h.headerSize);
  return DBIERR_NONE;
}

DBIResult CheckHeaderCounts(const TableHeader& h, std::uint64_t fileSize) {
  // A 2048-byte header and 3 blocks of 4 KB need 14336 bytes. A longer file passes.
  const std::uint64_t blocksEnd =
      std::uint64_t(h.headerSize) + std::uint64_t(h.fileBlocks) * h.blockSize();
  if (blocksEnd > fileSize) return DBIERR_TRUNCATED;
  // Block numbers start at 1 and 0 stands for no block, so fileBlocks itself is the highest valid
  // number.
  if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks) return DBIERR_HEADERCORRUPT;
  if (h.fileBlocks > 0 && h.firstBlock == 0 && h.numRecords > 0) return DBIERR_HEADERCORRUPT;
  // An upper bound only: 3 blocks of 20 records allow 60, so 61 is corrupt, while fewer is normal
  // for partly filled blocks.
  if (std::uint64_t(h.numRecords) > std::uint64_t(h.fileBlocks) * h.blockCapacity()) {
    return DBIERR_HEADERCORRUPT;
  }
  return DBIERR_NONE;
}

DBIResult ParseHeader(const std::uint8_t* d, std::size_t size, std::uint64_t fileSize,
                      TableHeader& h) {
  if (DBIResult rc = DecodeHeaderLayout(d, size, fileSize, h); rc != DBIERR_NONE) return rc;
  return CheckHeaderCounts(h, fileSize);
}

DBIResult ReadHeader(const ReadOnlyFile& file, HeaderCheck check, TableHeader& out) {
  out = TableHeader{};
  if (file.size() < hdr::kFixedEnd) return DBIERR_NOTPARADOX;
  std::uint8_t fixed[hdr::kFixedEnd];
  if (DBIResult rc = file.ReadAt(0, fixed, sizeof fixed); rc != DBIERR_NONE) return rc;
  // A recorded size below 0x58 is raised to it so that the decoder gets a full fixed part; it then
  // rejects the recorded size itself.
  const std::size_t headerSize =
      std::max<std::size_t>(LoadU16(fixed + hdr::kHeaderSize), hdr::kFixedEnd);
  if (headerSize > file.size()) {
    // Let the decoder say whether this is a table at all before calling it short.
    return DecodeHeaderLayout(fixed, sizeof fixed, file.size(), out);
  }
  std::vector<std::uint8_t> bytes(headerSize);
  if (DBIResult rc = file.ReadAt(0, bytes.data(), bytes.size()); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = DecodeHeaderLayout(bytes.data(), bytes.size(), file.size(), out);
      rc != DBIERR_NONE) {
    return rc;
  }
  // With LayoutOnly, success says nothing about block numbers or record counts, so the caller must
  // check them before following them.
  if (check == HeaderCheck::LayoutAndCounts) return CheckHeaderCounts(out, file.size());
  return DBIERR_NONE;
}

DBIResult ReadTableHeader(const std::filesystem::path& path, TableHeader& out,
                          HeaderCheck check) {
  out = TableHeader{};
  ReadOnlyFile file;
  if (DBIResult rc = file.Open(path); rc != DBIERR_NONE) return rc;
  return ReadHeader(file, check, out);
}

}  // namespace engine::paradox
