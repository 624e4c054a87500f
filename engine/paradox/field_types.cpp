/*
 * Answers questions about field types with switches over the type code. FixedSize is the shared
 * base: MakeField, FieldWidth and IsLegalSize all consult it, so a fixed-size type gets the same
 * size in each. A FieldType cast from a raw byte may match no enumerator, which is why the code is
 * checked with IsKnownFieldType before the answers of the other functions are relied on.
 */
#include "engine/paradox/field_types.h"

namespace engine::paradox {

namespace {

// Size byte of the types whose size is fixed; 0 for the others.
std::uint8_t FixedSize(FieldType type) {
  switch (type) {
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc:
      return 4;
    case FieldType::Short:
      return 2;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
      return 8;
    case FieldType::Logical:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

FieldDef MakeField(std::string name, FieldType type, std::uint8_t size) {
  std::uint8_t fixed = FixedSize(type);
  // A fixed size overrides the argument: a Long asked for with size 9 still gets 4, while an Alpha
  // keeps the 9.
  return FieldDef{std::move(name), type, fixed != 0 ? fixed : size};
}

bool IsKnownFieldType(std::uint8_t code) {
  switch (code) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x09:
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10:
    case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
      return true;
    default:
      return false;
  }
}

bool IsBlobType(FieldType type) {
  switch (type) {
    case FieldType::Memo:
    case FieldType::Binary:
    case FieldType::FormattedMemo:
    case FieldType::OleObject:
    case FieldType::Graphic:
      return true;
    default:
      return false;
  }
}

char FieldTypeLetter(FieldType type) {
  switch (type) {
    case FieldType::Alpha: return 'A';
    case FieldType::Date: return 'D';
    case FieldType::Short: return 'S';
    case FieldType::Long: return 'I';
    case FieldType::Money: return '$';
    case FieldType::Number: return 'N';
    case FieldType::Logical: return 'L';
    case FieldType::Memo: return 'M';
    case FieldType::Binary: return 'B';
    case FieldType::FormattedMemo: return 'F';
    case FieldType::OleObject: return 'O';
    case FieldType::Graphic: return 'G';
    case FieldType::Time: return 'T';
    case FieldType::Timestamp: return '@';
    case FieldType::AutoInc: return '+';
    case FieldType::Bcd: return '#';
    case FieldType::Bytes: return 'Y';
  }
  // Reached only by a value that matches no enumerator. The switch has no default, so a compiler
  // can warn when a new type is left out.
  return '?';
}

unsigned FieldWidth(FieldType type, std::uint8_t size) {
  // Without this test an unknown code would fall through to FixedSize, get 0 and return its size
  // byte as a width.
  if (!IsKnownFieldType(static_cast<std::uint8_t>(type))) return 0;
  // The size byte of a Bcd field counts decimals, so it must not be taken as the width: size 4
  // still takes 17 bytes.
  if (type == FieldType::Bcd) return 17;
  std::uint8_t fixed = FixedSize(type);
  return fixed != 0 ? fixed : size;
}

int LowestLevel(FieldType type) {
  switch (type) {
    case FieldType::Alpha:
    case FieldType::Date:
    case FieldType::Short:
    case FieldType::Money:
    case FieldType::Number:
      return 3;
    case FieldType::Memo:
    case FieldType::Binary:
    case FieldType::FormattedMemo:
    case FieldType::OleObject:
    case FieldType::Graphic:
      return 4;
    // Unknown codes land here too, so the result means something only for a known type.
    default:
      return 5;
  }
}

bool IsLegalSize(FieldType type, std::uint8_t size) {
  switch (type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
      return size >= 1;
    case FieldType::Memo:
      // Less the 10 bytes of the reference, a memo has a leader of 1 to 240 bytes; the other blobs
      // may have none.
      return size >= 11 && size <= 250;
    case FieldType::Binary:
    case FieldType::FormattedMemo:
    case FieldType::OleObject:
    case FieldType::Graphic:
      return size >= 10 && size <= 250;
    case FieldType::Bcd:
      return size <= 32;
    default:
      return FixedSize(type) == size;
  }
}

DBIResult CheckFieldForLevel(const FieldDef& field, int level) {
  // The code is tested first because LowestLevel and IsLegalSize both give an answer for unknown
  // codes as well.
  if (!IsKnownFieldType(static_cast<std::uint8_t>(field.type))) return DBIERR_UNKNOWNFLDTYPE;
  if (LowestLevel(field.type) > level) return DBIERR_TABLELEVEL;
  if (!IsLegalSize(field.type, field.size) || field.name.empty()) return DBIERR_INVALIDPARAM;
  return DBIERR_NONE;
}

}  // namespace engine::paradox
