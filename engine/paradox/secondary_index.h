#pragma once
// Secondary indexes of a table: what one is made of, the files that hold it, and the layout of
// the records of its .Xnn/.XGn file.
//
// File names. A single-field case-sensitive index lives in .Xnn/.Ynn, nn the table field's
// number (1-based) in two hexadecimal digits: X01..X09, X0A..X0F, X10, ... up to XFF, which
// covers the 255 fields a table can have (two decimal digits could not). Every other index lives
// in .XGn/.YGn, n the first free one of 0..9, then A..Z: 36 such indexes per table.
//
// Records of an .X file, one per table record:
//   keyed table:   the indexed fields, the table's key fields, "Blk Num" (S): the data block
//                  that holds the record. The .X key is every field but "Blk Num".
//   unkeyed table: the indexed fields, "Tup No" (I): the record's 1-based number along the
//                  chain, "Blk Num" (S), "Tup Offset" (S): its 0-based place in its block. The
//                  .X key is the indexed fields, "Tup No" and "Blk Num".
// Records are in the order of the indexed fields (byte order, inverted for a descending field);
// records with equal indexed fields keep the order of the table's chain.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine::paradox {

// Bits of byte 0x55 of an .X header.
constexpr std::uint8_t kIndexFlagCaseInsensitive = 0x01;
constexpr std::uint8_t kIndexFlagDescending = 0x10;
constexpr std::uint8_t kIndexFlagUnique = 0x20;
// Bit of a field-number entry of an .X header: that field sorts descending.
constexpr std::uint16_t kDescendingFieldBit = 0x8000;
constexpr unsigned kMaxIndexFields = 16;

struct SecondaryIndexSpec {
  std::string name;              // UTF-8; a single-field index is named after its field
  std::vector<unsigned> fields;  // table field positions (0-based), in key order
  std::vector<bool> descending;  // one per field
  bool composite = false;        // .XGn/.YGn rather than .Xnn/.Ynn
  bool caseInsensitive = false;
  bool unique = false;
  bool maintained = true;

  bool anyDescending() const;
};

// A secondary index found beside a table.
struct SecondaryIndex {
  std::filesystem::path data;  // .Xnn/.XGn; empty when missing
  std::filesystem::path tree;  // .Ynn/.YGn; empty when missing
  std::string suffix;          // "0A", "3", ... as after X or XG, upper case
  SecondaryIndexSpec spec;     // what the .X header says, or what its file name tells
  DBIResult headerStatus = DBIERR_NONE;  // reading the .X header
};

// A companion file's path for writing: the existing spelling when the file is there, else the
// table's base name with `ext` in the letter case of the table's own extension.
std::filesystem::path CompanionPathFor(const std::filesystem::path& tablePath,
                                       const std::string& ext);

// The extension of an index's data file ("X0A", "XG3"); the tree's has Y for X.
std::string SingleFieldSuffix(unsigned fieldPosition);

// The secondary indexes beside the table whose header is `table`, single-field ones first by
// field number, then the named ones by suffix. An index whose .X cannot be read is listed when
// its file name tells its field (a single-field index); a named one is then left out, as its
// name cannot be told.
std::vector<SecondaryIndex> ListSecondaryIndexes(const std::filesystem::path& tablePath,
                                                 const TableHeader& table);

// The first free suffix for a named index, or "" when all 36 are taken.
std::string FreeCompositeSuffix(const std::filesystem::path& tablePath);

class SecondaryLayout {
 public:
  // DBIERR_INVALIDPARAM for no field or a field the table lacks, DBIERR_INVALIDKEY for a blob
  // field or more than 16 fields.
  DBIResult Init(const TableHeader& table, const SecondaryIndexSpec& spec);

  const std::vector<FieldDef>& fields() const { return fields_; }  // UTF-8 names
  std::vector<std::uint16_t> fieldNumbers() const;
  std::uint16_t keyFieldCount() const { return keyFields_; }
  unsigned recordSize() const { return recordSize_; }
  unsigned keyWidth() const { return keyWidth_; }          // the .X key, what the .Y holds
  unsigned indexedWidth() const { return indexedWidth_; }  // the indexed fields

  // The .X record for table record `tableRecord` at `ordinal` (0-based along the chain), in
  // data block `block` at `indexInBlock`.
  void MakeRecord(const std::uint8_t* tableRecord, std::uint16_t block, std::uint64_t ordinal,
                  unsigned indexInBlock, std::uint8_t* out) const;
  // The leading bytes of a record that decide whether an index is sound: all but the parts
  // after them, the block-number hint and (without a primary key) "Tup No" and "Tup Offset",
  // whose meaning rests on inference only. Records are compared on what is certain.
  unsigned certainWidth() const { return keyed_ ? blockAt_ : tupNoAt_; }
  // Order of two records by their indexed fields: negative, 0 or positive.
  int CompareIndexed(const std::uint8_t* a, const std::uint8_t* b) const;

 private:
  struct Part {
    unsigned from = 0;  // offset in the table record
    unsigned to = 0;    // offset in the .X record
    unsigned width = 0;
    bool descending = false;
  };
  std::vector<Part> indexed_, key_;
  std::vector<FieldDef> fields_;
  std::vector<unsigned> indexedNumbers_;
  std::vector<bool> descending_;
  bool keyed_ = false;
  bool anyDescending_ = false;
  std::uint16_t keyFields_ = 0;
  unsigned recordSize_ = 0, keyWidth_ = 0, indexedWidth_ = 0;
  unsigned tupNoAt_ = 0, blockAt_ = 0, tupOffsetAt_ = 0;
};

}  // namespace engine::paradox
