#pragma once
// The element records of the create/rebuild descriptor, as this engine lays them out within
// the sizes callers allocate (records.h), and how they are filled from a table.
#include <cstdint>
#include <filesystem>

#include "engine/records.h"
#include "engine/status.h"

namespace engine {

#pragma pack(push, 1)

// One field of the table.
struct FLDDesc {
  std::uint16_t iFldNum;   // 1-based position
  char szName[32];         // as stored, in the table's code page (Paradox names have at most
                           // 25 bytes; a longer one is cut to fit)
  std::uint16_t iFldType;  // the type code of the file (0x01 alpha, 0x02 date, ...)
  std::uint16_t iSubType;  // 0
  std::uint16_t iUnits1;   // the descriptor's size byte: width (A, Y), leader + 10 (blobs),
                           // decimals (BCD), the fixed size otherwise
  std::uint16_t iUnits2;   // 0
  std::uint16_t iOffset;   // where the field starts in a record
  std::uint16_t iLen;      // bytes the field takes in a record
  std::uint8_t reserved[16];
};
static_assert(sizeof(FLDDesc) == kFLDDescSize);

// One index: the primary index first (keyed tables), then each secondary index.
struct IDXDesc {
  char szName[261];          // the index's name: empty for the primary index, the field's name
                             // for a single-field index, the name recorded for a composite one
  std::uint16_t iIndexId;    // 0 for the primary index, then 1, 2, ...
  char szFileName[261];      // the index file's name, without its folder
  std::uint8_t bPrimary;
  std::uint8_t bUnique;
  std::uint8_t bDescending;
  std::uint8_t bMaintained;
  std::uint8_t bCaseInsensitive;
  std::uint8_t bOutOfDate;   // its file could not be read
  std::uint16_t iFldsInKey;
  std::uint16_t iKeyLen;     // bytes of the indexed fields
  std::uint16_t aiKeyFld[16];  // 1-based field numbers
  std::uint16_t iBlockSize;  // bytes, of the index data file
  std::uint8_t reserved[325];
};
static_assert(sizeof(IDXDesc) == kIDXDescSize);

// One auxiliary password. Where the file keeps their rights is not known, so only their
// number is filled.
struct SECDesc {
  std::uint16_t iSecNum;  // 1-based
  std::uint8_t reserved[1062];
};
static_assert(sizeof(SECDesc) == kSECDescSize);

// One field with validity checks, in the order of the .VAL file. The bounds are in the
// field's record encoding (its width of the 255 bytes). A .VAL that is out of date or cannot
// be read leaves the records numbered and the rest zero.
struct VCHKDesc {
  std::uint16_t iSeqNum;     // 1-based
  std::uint16_t iFldNum;     // 1-based, 0 when unknown
  std::uint8_t bRequired;
  std::uint8_t bHasMinVal;
  std::uint8_t bHasMaxVal;
  std::uint8_t aMinVal[255];
  std::uint8_t aMaxVal[255];
  std::uint8_t reserved[702];
};
static_assert(sizeof(VCHKDesc) == kVCHKDescSize);

// One referential-integrity link: first those in which the table is the child, then the
// tables that depend on it.
struct RINTDesc {
  std::uint16_t iRintNum;  // 1-based
  std::uint8_t eType;      // 1: this table is the child; 2: another table depends on it
  std::uint8_t reserved[370];
};
static_assert(sizeof(RINTDesc) == kRINTDescSize);

#pragma pack(pop)

// The seven counts of a table's descriptor.
struct DescriptorCounts {
  std::uint16_t fields = 0;
  std::uint16_t indexes = 0;
  std::uint16_t passwords = 0;
  std::uint16_t validityChecks = 0;
  std::uint16_t links = 0;
  std::uint16_t optParams = 0;
  std::uint16_t optData = 0;
};

// Reads the counts from the table's header, its index files and its .VAL. A table whose
// structure cannot be read gives its status.
DBIResult ReadDescriptorCounts(const std::filesystem::path& dbPath, DescriptorCounts& out);

}  // namespace engine
