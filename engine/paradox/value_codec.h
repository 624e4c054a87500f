#pragma once
// Encodings of field values in a record. Numbers are stored most significant byte first with
// a sign transform, so that comparing the stored bytes gives numeric order; an all-zero field
// is blank.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "engine/paradox/field_types.h"
#include "engine/paradox/value.h"
#include "engine/status.h"

namespace engine::paradox {

// Integers of 2 or 4 bytes (S, I, +, D, T): big-endian, top bit inverted.
void EncodeSortableInt(std::int64_t value, unsigned width, std::uint8_t* out);
inline std::int64_t DecodeSortableInt(const std::uint8_t* in, unsigned width) {
  std::uint64_t bits = in[0] ^ 0x80u;
  for (unsigned i = 1; i < width; ++i) bits = bits << 8 | in[i];
  // Sign-extend from the field's width.
  const unsigned shift = 64 - 8 * width;
  return static_cast<std::int64_t>(bits << shift) >> shift;
}

// Doubles (N, $, @): big-endian IEEE 754; non-negative values get the top bit set, negative
// values have every bit inverted. -0.0 is stored as +0.0.
void EncodeSortableDouble(double value, std::uint8_t* out);
inline double DecodeSortableDouble(const std::uint8_t* in) {
  std::uint64_t bits;
  std::memcpy(&bits, in, sizeof bits);
  if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  bits = (bits & kSign) ? (bits & ~kSign) : ~bits;
  return std::bit_cast<double>(bits);
}

constexpr unsigned kBcdWidth = 17;
constexpr unsigned kBcdDigits = 32;
constexpr std::uint8_t kBcdValueFlag = 0x40;  // in byte 0 of every non-blank value
// BCD (#): decimal text ("-12.5", "3", "0.25") into 17 bytes with `decimals` digits after the
// point. Fewer fractional digits are padded; more, or too many integer digits, or text that is
// not a decimal number, give DBIERR_BADVALUE.
DBIResult EncodeBcd(std::string_view text, unsigned decimals, std::uint8_t* out);
// The decimal text of a non-blank BCD value, `decimals` digits after the point. Nibbles above
// 9 (seen in some real files) are taken at their face value with carry, never rejected.
std::string DecodeBcd(const std::uint8_t* in, unsigned decimals);

// Where a blob field's value lives: in the leader when offset is 0, else in the .MB block at
// `offset` (a multiple of 4096), whole block (index 0xFF) or slot `index` of a shared block.
struct BlobRef {
  std::uint32_t offset = 0;
  std::uint8_t index = 0;
  std::uint32_t length = 0;
  std::uint16_t modNumber = 0;
  std::string_view leader;  // the record's leader bytes (points into the record)

  bool is_blank() const { return offset == 0 && index == 0 && length == 0 && modNumber == 0; }
  bool in_leader() const { return offset == 0 && index == 0; }
};
constexpr unsigned kBlobDescriptorSize = 10;
BlobRef DecodeBlobRef(const FieldDef& field, const std::uint8_t* in);
void EncodeBlobRef(const BlobRef& ref, const FieldDef& field, std::uint8_t* out);

// Writes a non-blob field's value (FieldWidth bytes). A null value writes a blank field.
// DBIERR_BADVALUE when the value's kind does not suit the type or the value is out of range
// (S: +-32767; I, +: +-2147483647; D: 1..3652059; T: 0..86399999; A longer than the field or
// holding a NUL; Y longer than the field; N, $, @ not finite; blob types are refused).
DBIResult EncodeField(const FieldDef& field, const Value& value, std::uint8_t* out);
// Reads a non-blob field (FieldWidth bytes); blank fields give a null value. For blob types,
// use DecodeBlobRef and read the contents through the table reader.
Value DecodeField(const FieldDef& field, const std::uint8_t* in);

// Whether `width` stored bytes are all zero (a blank field), a word at a time.
inline bool AllZeroBytes(const std::uint8_t* in, unsigned width) {
  std::uint64_t any = 0;
  unsigned i = 0;
  for (; i + 8 <= width; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, in + i, sizeof w);
    any |= w;
  }
  for (; i < width; ++i) any |= in[i];
  return any == 0;
}

// DecodeField into an existing value, reusing its text storage; `size` is the descriptor's
// size byte. Inline: readers call it for every field of every record.
[[gnu::always_inline]] inline void DecodeValueInto(FieldType type, std::uint8_t size, const std::uint8_t* in, Value& out) {
  switch (type) {
    case FieldType::Alpha: {
      if (in[0] == 0) return out.SetNull();
      const void* nul = std::memchr(in, 0, size);
      const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - in) : size;
      return out.SetBytes(reinterpret_cast<const char*>(in), n);
    }
    case FieldType::Bytes:
      if (AllZeroBytes(in, size)) return out.SetNull();
      return out.SetBytes(reinterpret_cast<const char*>(in), size);
    case FieldType::Short:
      if (in[0] == 0 && in[1] == 0) return out.SetNull();
      return out.SetInt(DecodeSortableInt(in, 2));
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
      if (AllZeroBytes(in, 4)) return out.SetNull();
      return out.SetInt(DecodeSortableInt(in, 4));
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
      if (AllZeroBytes(in, 8)) return out.SetNull();
      return out.SetDouble(DecodeSortableDouble(in));
    case FieldType::Logical:
      if (in[0] == 0) return out.SetNull();
      return out.SetBool((in[0] & 0x7F) != 0);
    case FieldType::Bcd:
      // Without its flag bit, a BCD of no digits is a blank written carelessly; its sign bit
      // clear would otherwise read every digit as an inverted 9.
      if (in[0] == 0 || ((in[0] & kBcdValueFlag) == 0 && AllZeroBytes(in + 1, kBcdWidth - 1))) {
        return out.SetNull();
      }
      out = Value::Bytes(DecodeBcd(in, size));
      return;
    default:
      return out.SetNull();
  }
}
inline void DecodeFieldInto(const FieldDef& field, const std::uint8_t* in, Value& out) {
  DecodeValueInto(field.type, field.size, in, out);
}

}  // namespace engine::paradox
