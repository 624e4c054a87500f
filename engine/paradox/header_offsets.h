#pragma once
// Where each field of a Paradox file header sits (.DB, .PX, .Xnn, .Ynn, .XGn, .YGn): the one
// place the engine names these offsets. The fixed part is in every file; the extended part
// only in level-4+ .DB and .X files.
#include <cstddef>

namespace engine::paradox::hdr {

// Fixed part.
constexpr std::size_t kRecordSize = 0x00;        // u16
constexpr std::size_t kHeaderSize = 0x02;        // u16
constexpr std::size_t kFileType = 0x04;          // u8
constexpr std::size_t kBlockSizeCode = 0x05;     // u8, KB
constexpr std::size_t kNumRecords = 0x06;        // u32
constexpr std::size_t kUsedBlocks = 0x0A;        // u16
constexpr std::size_t kFileBlocks = 0x0C;        // u16
constexpr std::size_t kFirstBlock = 0x0E;        // u16
constexpr std::size_t kLastBlock = 0x10;         // u16
constexpr std::size_t kUnknown12 = 0x12;         // u16
constexpr std::size_t kModifiedFlags1 = 0x14;    // u8
constexpr std::size_t kIndexFieldNumber = 0x15;  // u8
constexpr std::size_t kRunTimePointers1 = 0x16;  // 2 x u32
constexpr std::size_t kIndexRoot = 0x1E;         // u16
constexpr std::size_t kIndexLevels = 0x20;       // u8
constexpr std::size_t kNumFields = 0x21;         // u16
constexpr std::size_t kPrimaryKeyFields = 0x23;  // u16
constexpr std::size_t kEncryption1 = 0x25;       // u32
constexpr std::size_t kSortOrder = 0x29;         // u8
constexpr std::size_t kModifiedFlags2 = 0x2A;    // u8
constexpr std::size_t kUnknown2B = 0x2B;         // u8
constexpr std::size_t kIndexChangeCount = 0x2C;  // u8, .PX/.Y
constexpr std::size_t kChangeCount1 = 0x2D;      // u8
constexpr std::size_t kChangeCount2 = 0x2E;      // u8
constexpr std::size_t kIndexCounterCopy = 0x2F;  // u8, .X of a keyed table
constexpr std::size_t kRunTimePointers2 = 0x30;  // 2 x u32
constexpr std::size_t kWriteProtected = 0x38;    // u8
constexpr std::size_t kFileVersion = 0x39;       // u8
constexpr std::size_t kMaxBlocks = 0x3A;         // u16
constexpr std::size_t kUnknown3C = 0x3C;         // u8
constexpr std::size_t kAuxPasswords = 0x3D;      // u8
constexpr std::size_t kUnencryptedMark = 0x3E;   // u16
constexpr std::size_t kAutoIncrement = 0x49;     // u32
constexpr std::size_t kFirstFreeBlock = 0x4D;    // u16
constexpr std::size_t kIndexUpdateRequired = 0x4F;  // u8
constexpr std::size_t kUnknown50 = 0x50;         // u8
constexpr std::size_t kRealHeaderSize = 0x51;    // u16
constexpr std::size_t kUnknown53 = 0x53;         // u16
constexpr std::size_t kIndexFlags = 0x55;        // u8
constexpr std::size_t kLevel4Mark = 0x56;        // u8
constexpr std::size_t kFixedEnd = 0x58;

// Extended part.
constexpr std::size_t kFileVerID2 = 0x58;        // u16
constexpr std::size_t kFileVerID3 = 0x5A;        // u16
constexpr std::size_t kEncryption2 = 0x5C;       // u32
constexpr std::size_t kFileUpdateTime = 0x60;    // u32
constexpr std::size_t kHiFieldID = 0x64;         // u16
constexpr std::size_t kFieldNumbersOffset = 0x66;  // u16, from kFixedEnd
constexpr std::size_t kIndexNameOffset = 0x68;   // u16, from kFixedEnd
constexpr std::size_t kCodePage = 0x6A;          // u16
constexpr std::size_t kUnknown6C = 0x6C;         // u8
constexpr std::size_t kUnknown6D = 0x6D;         // u8
constexpr std::size_t kSortOrderNameOffset = 0x6E;  // u16, from kFixedEnd
constexpr std::size_t kChangeCount4 = 0x70;      // u16
constexpr std::size_t kExtendedEnd = 0x78;

// The offsets at 0x66, 0x68 and 0x6E count from the end of the fixed part.
constexpr std::size_t kVariableOffsetBase = kFixedEnd;

}  // namespace engine::paradox::hdr
