#pragma once
// The header every Paradox file starts with (.DB, .PX, .Xnn, .Ynn, .XGn, .YGn): its fixed part,
// the extended part of level-4+ data files, and the field descriptors and names.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/file_io.h"
#include "engine/status.h"

namespace engine::paradox {

// Byte 0x04.
enum class FileType : std::uint8_t {
  KeyedTable = 0,            // .DB with a primary key
  PrimaryIndex = 1,          // .PX
  UnkeyedTable = 2,          // .DB without a key
  SecondaryData = 3,         // .Xnn, not maintained
  SecondaryTree = 4,         // .Ynn
  SecondaryDataMaintained = 5,
  CompositeData = 6,         // .XGn, not maintained
  CompositeTree = 7,         // .YGn
  CompositeDataMaintained = 8,
};

constexpr std::uint32_t kLevel4EncryptionMarker = 0xFF00FF00;

struct TableHeader {
  // Fixed part (every file).
  std::uint16_t recordSize = 0;        // 0x00
  std::uint16_t headerSize = 0;        // 0x02
  FileType fileType = FileType::UnkeyedTable;  // 0x04
  std::uint8_t blockSizeCode = 0;      // 0x05, KB
  std::uint32_t numRecords = 0;        // 0x06
  std::uint16_t usedBlocks = 0;        // 0x0A
  std::uint16_t fileBlocks = 0;        // 0x0C
  std::uint16_t firstBlock = 0;        // 0x0E
  std::uint16_t lastBlock = 0;         // 0x10
  std::uint8_t modifiedFlags1 = 0;     // 0x14
  std::uint8_t indexFieldNumber = 0;   // 0x15
  std::uint16_t indexRoot = 0;         // 0x1E
  std::uint8_t indexLevels = 0;        // 0x20
  std::uint16_t numFields = 0;         // 0x21
  std::uint16_t primaryKeyFields = 0;  // 0x23
  std::uint32_t encryption1 = 0;       // 0x25
  std::uint8_t sortOrderCode = 0;      // 0x29
  std::uint8_t modifiedFlags2 = 0;     // 0x2A
  std::uint8_t indexChangeCount = 0;   // 0x2C (.PX/.Y counter)
  std::uint8_t changeCount1 = 0;       // 0x2D
  std::uint8_t changeCount2 = 0;       // 0x2E, the restructure counter
  std::uint8_t writeProtected = 0;     // 0x38
  std::uint8_t fileVersionID = 0;      // 0x39
  std::uint16_t maxBlocks = 0;         // 0x3A
  std::uint8_t auxPasswords = 0;       // 0x3D
  std::uint32_t autoIncrement = 0;     // 0x49, last value given to a "+" field
  std::uint16_t firstFreeBlock = 0;    // 0x4D
  std::uint8_t indexUpdateRequired = 0;  // 0x4F
  std::uint16_t realHeaderSize = 0;    // 0x51
  std::uint8_t indexFlags = 0;         // 0x55

  // Extended part (level 4+ .DB and .X files).
  bool hasExtended = false;
  std::uint16_t fileVerID2 = 0;        // 0x58
  std::uint32_t encryption2 = 0;       // 0x5C
  std::uint32_t fileUpdateTime = 0;    // 0x60, seconds since 1970
  std::uint16_t hiFieldID = 0;         // 0x64
  std::uint16_t codePage = 0;          // 0x6A
  std::uint16_t changeCount4 = 0;      // 0x70

  // Variable part.
  std::vector<FieldDef> fields;          // names in UTF-8 (.PX/.Y files have none)
  std::vector<std::string> fieldNameBytes;  // the same names as stored, in the code page
  std::string tableName;                 // the name recorded inside the file, UTF-8
  std::vector<std::uint16_t> fieldNumbers;  // level 4+ .DB/.X
  std::string sortOrderName;             // level 4+; level 3: from the sort-order code
  std::string indexName;                 // .XGn

  // The header bytes as read (headerSize bytes), for writers that keep what they don't know.
  std::vector<std::uint8_t> raw;

  // 3, 4, 5 or 7 from the version byte; 0 when the byte is out of range.
  int tableLevel() const;
  // The code page of the file's text: the recorded one, or where there is none (level 3, or
  // 0 recorded) the one its sort order is usually in, else 437.
  std::uint16_t textCodePage() const;
  std::uint32_t blockSize() const { return 1024u * blockSizeCode; }
  bool encrypted() const;
  bool isKeyed() const { return fileType == FileType::KeyedTable; }
  // .PX, .Ynn, .YGn: index trees whose records are key + block + count.
  bool isIndexTree() const;
  // Records a block of this file can hold.
  unsigned blockCapacity() const;
};

// The code page of a file's text: `recorded` (0x6A) when not 0, else the one the sort order's
// text is usually in, else 437.
std::uint16_t TextCodePage(std::uint16_t recorded, std::string_view sortOrderName);

// 3, 4, 5 or 7 for a version byte of 3..12, else 0.
int TableLevelFromVersion(std::uint8_t fileVersionID);
// The version byte our writer uses for a level: 4, 9, 11, 12 (0 for another level).
std::uint8_t VersionForLevel(int level);
// Whether a block-size code is one the format allows (1, 2, 3, 4, 8, 16, 32 KB).
bool IsAllowedBlockSizeCode(unsigned code);

// Decodes the layout of a header from `data` (`size` bytes, at least the whole header): its
// sizes, field descriptors, names and extended part. `fileSize` is the file's size, which must
// hold the whole header. The counts of records and blocks are taken as the file has them,
// unchecked, so that a reader of damaged files can judge them apart. Checks every offset before
// use; on failure `out` holds what was decoded before the fault. Statuses: DBIERR_NOTPARADOX
// (too short to be a table, unknown file type or version), DBIERR_TRUNCATED (file shorter than
// its header), DBIERR_HEADERCORRUPT, DBIERR_FLDDESCCORRUPT.
DBIResult DecodeHeaderLayout(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                             TableHeader& out);

// Checks the counts of a decoded header against the file's size and the blocks' capacity:
// DBIERR_TRUNCATED when the blocks it counts are not all in the file, DBIERR_HEADERCORRUPT when
// the chain's ends or the record count cannot be.
DBIResult CheckHeaderCounts(const TableHeader& header, std::uint64_t fileSize);

// The layout and then the counts.
DBIResult ParseHeader(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                      TableHeader& out);

enum class HeaderCheck { LayoutAndCounts, LayoutOnly };

// Reads and decodes the header of an open file; with LayoutOnly the counts are left unchecked.
DBIResult ReadHeader(const ReadOnlyFile& file, HeaderCheck check, TableHeader& out);

// Opens `path` read-only and reads its header. Also DBIERR_NOSUCHTABLE, DBIERR_NOTAFILE,
// DBIERR_OSACCESS, DBIERR_READERR. The header of an encrypted table is plain and reads in full.
DBIResult ReadTableHeader(const std::filesystem::path& path, TableHeader& out,
                          HeaderCheck check = HeaderCheck::LayoutAndCounts);

}  // namespace engine::paradox
