#pragma once
// The records exchanged with the engine's callers: byte-packed, little-endian, with the sizes
// callers rely on. Only the fields named here are read or written by the program; the rest
// are the engine's own and stay zero unless the engine says otherwise.
#include <cstddef>
#include <cstdint>

namespace engine {

using hDBICur = std::uint32_t;   // a cursor handle: a number the engine hands out
using hTUSes = std::uint16_t;    // a table-utility session handle

constexpr std::uint32_t dbiNOLOCK = 0;
constexpr std::uint32_t cbGENPROGRESS = 23;
constexpr std::uint32_t cbrUSEDEF = 0;
constexpr std::uint16_t kProgressBufferSize = 268;
constexpr std::size_t kMaxPathChars = 260;  // longest table location a descriptor holds

#pragma pack(push, 1)

// One configured database (alias), as the database list and DbiGetDatabaseDesc give it.
struct DBDesc {
  char szName[32];      // alias name
  char szText[32];      // description (unused: empty)
  char szPhyName[261];  // the alias folder
  char szDbType[32];    // database type, "STANDARD" for a folder of tables
};
static_assert(sizeof(DBDesc) == 357);

// The physical properties of one table.
struct CURProps {
  char szName[261];       // the table location the properties were read from
  char szTableType[32];   // "PARADOX"
  std::uint16_t iFields;
  std::uint16_t iRecSize;      // logical record size
  std::uint16_t iRecBufSize;   // physical record size in the file
  std::uint16_t iKeySize;      // bytes of the primary key
  std::uint16_t iIndexes;
  std::uint16_t iValChecks;
  std::uint16_t iRefIntChecks;
  std::uint16_t iRestrVersion;
  std::uint16_t iPasswords;
  std::uint16_t iCodePage;
  std::uint16_t iBlockSize;    // bytes
  std::uint16_t iTblLevel;
  char szSortOrder[32];   // the sort-order name the table records
  std::uint8_t bProtected;
  std::uint8_t reserved[77];
};
static_assert(sizeof(CURProps) == 427);

// Element records of the create/rebuild descriptor; their inner layout is the engine's own.
constexpr std::size_t kFLDDescSize = 62;
constexpr std::size_t kIDXDescSize = 893;
constexpr std::size_t kSECDescSize = 1064;
constexpr std::size_t kVCHKDescSize = 1219;
constexpr std::size_t kRINTDescSize = 373;
constexpr std::size_t kOptDataUnitSize = 128;

// The create/rebuild descriptor: the caller zero-fills it, names the table, sizes the blocks
// from TUGetCRTblDescCount and lets TUFillCRTblDesc fill them.
struct CRTblDesc {
  char szTblName[261];
  char szTblType[32];
  char szErrTblName[261];
  std::uint8_t reserved[88];
  std::uint16_t iFldCount;
  void* pfldDesc;
  std::uint16_t iIdxCount;
  void* pidxDesc;
  std::uint16_t iSecRecCount;
  void* psecDesc;
  std::uint16_t iValChkCount;
  void* pvchkDesc;
  std::uint16_t iRintCount;
  void* printDesc;
  std::uint16_t iOptParams;
  void* pfldOptParams;
  void* pOptData;
};
static_assert(sizeof(void*) != 4 || sizeof(CRTblDesc) == 682);
static_assert(sizeof(void*) != 8 || sizeof(CRTblDesc) == 710);

#pragma pack(pop)

// The progress record the engine writes into the registered buffer before each report.
constexpr std::size_t kProgressPercentOffset = 0;  // unsigned 16-bit PercentDone
constexpr std::size_t kProgressPhaseOffset = 263;  // unsigned 8-bit Phase

// A callback registered with DbiRegisterCallBack: type, client data, address of the record.
using pfDBICallBack = std::uint32_t (*)(std::uint32_t ecbType, std::uint32_t iClientData,
                                        void* pCbInfo);

}  // namespace engine
