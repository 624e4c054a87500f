#pragma once
// Builds the header of a new file: a data file (.DB, and later .Xnn/.XGn, which share its
// layout) or an index tree (.PX, and later .Ynn/.YGn). Counts and block links are set once the
// blocks are laid out.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine::paradox {

struct FileHeaderLayout {
  FileType fileType = FileType::UnkeyedTable;
  std::uint8_t version = 12;
  std::uint8_t blockSizeCode = 2;
  std::vector<FieldDef> fields;  // names already in the file's code page
  std::uint16_t keyFields = 0;   // 0x23
  std::string tableName;         // code-page bytes, without NUL
  // Data files of level 4+ only:
  std::vector<std::uint16_t> fieldNumbers;  // empty: 1..n
  std::string sortOrderName;
  std::uint16_t codePage = 0;
  std::string indexName;  // .XGn
  std::uint16_t hiFieldID = 0;  // 0: numFields + 1
  std::uint32_t updateTime = 0;
  // Every file:
  std::uint8_t sortOrderCode = 0;
  std::uint8_t indexFieldNumber = 0;  // 0x15
  std::uint8_t indexChangeCount = 0;  // 0x2C
  std::uint8_t changeCount1 = 0;      // 0x2D
  std::uint8_t changeCount2 = 0;      // 0x2E
  std::uint8_t indexCounterCopy = 0;  // 0x2F
  std::uint32_t autoIncrement = 0;    // 0x49
  // A rebuilt data file keeps the header of the one it replaces: its header size when the new
  // header fits in it (otherwise sizes go up by 0x800 as before only where the old size was a
  // multiple of 0x800, and are exact where it was not, as in level-3.0 files); its restructure
  // counter, update time and highest field number; an autoincrement counter never lower; and
  // every byte of the fixed and extended parts this writer has no value of its own for.
  const TableHeader* kept = nullptr;
};

// The header bytes (a multiple of 0x800, or the kept header's size). DBIERR_INVALIDPARAM when
// the names do not fit.
DBIResult BuildFileHeader(const FileHeaderLayout& layout, std::vector<std::uint8_t>& out);

struct ChainCounts {
  std::uint32_t numRecords = 0;
  std::uint16_t fileBlocks = 0;  // blocks in the file, all in one chain 1..fileBlocks
  std::uint16_t indexRoot = 0;   // index trees only
  std::uint8_t indexLevels = 0;
};
// Sets the record and block counts and the chain's ends.
void SetChainCounts(std::vector<std::uint8_t>& header, const ChainCounts& counts);

}  // namespace engine::paradox
