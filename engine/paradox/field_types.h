#pragma once
// Field types of a Paradox table: their codes, the width each takes in a record, the table
// level that introduced them and the sizes each may have.
#include <cstdint>
#include <string>

#include "engine/status.h"

namespace engine::paradox {

// The type code stored in a field descriptor.
enum class FieldType : std::uint8_t {
  Alpha = 0x01,          // A: text in the table's code page, NUL-padded
  Date = 0x02,           // D: day number, 0001-01-01 = 1
  Short = 0x03,          // S: 16-bit integer
  Long = 0x04,           // I: 32-bit integer
  Money = 0x05,          // $: double
  Number = 0x06,         // N: double
  Logical = 0x09,        // L
  Memo = 0x0C,           // M: blob
  Binary = 0x0D,         // B: blob
  FormattedMemo = 0x0E,  // F: blob
  OleObject = 0x0F,      // O: blob
  Graphic = 0x10,        // G: blob
  Time = 0x14,           // T: milliseconds since midnight
  Timestamp = 0x15,      // @: milliseconds since 0000-12-31 (a double)
  AutoInc = 0x16,        // +: 32-bit integer
  Bcd = 0x17,            // #: 17 bytes; the size byte is the number of decimals
  Bytes = 0x18,          // Y: raw bytes
};

// One field as a descriptor holds it. `size` is the descriptor's size byte: the width for
// A and Y, leader + 10 for blob fields, the decimals for BCD, the fixed width otherwise.
struct FieldDef {
  std::string name;  // UTF-8
  FieldType type = FieldType::Alpha;
  std::uint8_t size = 0;

  bool operator==(const FieldDef&) const = default;
};

// A field of a type with a fixed size byte (D, S, I, $, N, L, T, @, +) gets that size; A, Y,
// BCD and blob fields take `size` as given.
FieldDef MakeField(std::string name, FieldType type, std::uint8_t size = 0);

// True for a code the format defines.
bool IsKnownFieldType(std::uint8_t code);
// M, B, F, O, G: the record holds a leader and a reference into the .MB file.
bool IsBlobType(FieldType type);
// The letter Paradox software shows for the type ("A", "N", "$", "#", "+", ...).
char FieldTypeLetter(FieldType type);
// Bytes the field takes in a record (BCD: always 17). 0 for an unknown code.
unsigned FieldWidth(FieldType type, std::uint8_t size);
// The lowest table level (3, 4, 5) that has the type.
int LowestLevel(FieldType type);
// Whether the size byte is legal for the type (A/Y 1..255, M 11..250, other blobs
// 10..250, BCD 0..32, fixed types their one size).
bool IsLegalSize(FieldType type, std::uint8_t size);

// Checks a field for a new table of `level`: DBIERR_UNKNOWNFLDTYPE for an unknown code,
// DBIERR_TABLELEVEL for a type newer than the level, DBIERR_INVALIDPARAM for an illegal size
// or an empty name.
DBIResult CheckFieldForLevel(const FieldDef& field, int level);

}  // namespace engine::paradox
