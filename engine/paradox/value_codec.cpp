#include "engine/paradox/value_codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace engine::paradox {

namespace {

std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void StoreLE32(std::uint32_t v, std::uint8_t* p) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Inverting the top bit places negatives below positives in byte order: at width 2, 1 becomes 80
// 01 and -1 becomes 7F FF. The type's minimum, -32768, would become 00 00, the blank pattern, so
// EncodeField refuses it.
void EncodeSortableInt(std::int64_t value, unsigned width, std::uint8_t* out) {
  auto bits = static_cast<std::uint64_t>(value);
  for (unsigned i = 0; i < width; ++i) {
    out[width - 1 - i] = std::uint8_t(bits >> (8 * i));
  }
  out[0] ^= 0x80;
}

void EncodeSortableDouble(double value, std::uint8_t* out) {
  if (value == 0.0) value = 0.0;  // -0.0 and +0.0 are one value and one key
  auto bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  // Negative doubles have larger bit patterns the further they lie from zero, so inverting them
  // reverses their order and clears the top bit. 1.0 (3F F0 ...) becomes BF F0 ..., and -1.0 (BF
  // F0 ...) becomes 40 0F ..., which sorts lower.
  bits = (bits & kSign) ? ~bits : (bits | kSign);
  if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
  std::memcpy(out, &bits, sizeof bits);  // most significant byte first
}

// Splits the text into sign, integer and fraction, aligns the digits around a fixed point in a
// 32-digit array and packs two per byte. "-12.5" with 2 decimals gives a first byte of 0x42, then
// inverted digits ending in ED AF. `out` is untouched when the text is refused.
DBIResult EncodeBcd(std::string_view text, unsigned decimals, std::uint8_t* out) {
  if (decimals > kBcdDigits) return DBIERR_BADVALUE;
  bool negative = false;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::size_t intStart = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  std::string_view intPart = text.substr(intStart, pos - intStart);
  std::string_view fracPart;
  if (pos < text.size() && text[pos] == '.') {
    std::size_t fracStart = ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    fracPart = text.substr(fracStart, pos - fracStart);
  }
  // Refuses trailing characters and text without digits, such as "-" or "."; "5." and ".5" both
  // pass.
  if (pos != text.size() || (intPart.empty() && fracPart.empty())) return DBIERR_BADVALUE;
  while (!intPart.empty() && intPart.front() == '0') intPart.remove_prefix(1);
  // Fractional digits beyond the field's decimals are accepted only when they are zeros.
  while (fracPart.size() > decimals && fracPart.back() == '0') fracPart.remove_suffix(1);
  // Leading zeros are already gone, so only significant integer digits count: with 2 decimals, up
  // to 30 fit.
  if (fracPart.size() > decimals || intPart.size() > kBcdDigits - decimals) {
    return DBIERR_BADVALUE;
  }

  std::uint8_t digits[kBcdDigits] = {};
  std::size_t intEnd = kBcdDigits - decimals;
  for (std::size_t i = 0; i < intPart.size(); ++i) {
    digits[intEnd - intPart.size() + i] = std::uint8_t(intPart[i] - '0');
  }
  bool zero = intPart.empty();
  for (std::size_t i = 0; i < fracPart.size(); ++i) {
    digits[intEnd + i] = std::uint8_t(fracPart[i] - '0');
    if (fracPart[i] != '0') zero = false;
  }
  // "-0.00" is stored as plain zero, so zero has a single encoding and a single key.
  if (zero) negative = false;

  // Bit 0x40 is set for both signs, so this byte is nonzero even for a zero value; DecodeFieldInto
  // relies on that to recognise blanks.
  out[0] = std::uint8_t((negative ? 0x40 : 0xC0) | decimals);
  for (unsigned i = 0; i < kBcdDigits; i += 2) {
    std::uint8_t hi = digits[i], lo = digits[i + 1];
    if (negative) {
      hi ^= 0x0F;
      lo ^= 0x0F;
    }
    out[1 + i / 2] = std::uint8_t(hi << 4 | lo);
  }
  return DBIERR_NONE;
}

// The scale comes from the caller, not from the low bits of the first byte. Capping it at 32 keeps
// at least one integer digit in the 33-digit result.
std::string DecodeBcd(const std::uint8_t* in, unsigned decimals) {
  if (decimals > kBcdDigits) decimals = kBcdDigits;
  bool negative = (in[0] & 0x80) == 0;
  std::uint8_t nibbles[kBcdDigits];
  for (unsigned i = 0; i < kBcdDigits; ++i) {
    std::uint8_t b = in[1 + i / 2];
    std::uint8_t n = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
    nibbles[i] = negative ? std::uint8_t(n ^ 0x0F) : n;
  }
  // Sum of nibble * 10^position with carry, so that nibbles above 9 still give a number.
  std::uint8_t result[kBcdDigits + 1];
  unsigned carry = 0;
  // Nibbles 1 and 12 at the end give 2 carry 1, then 1 + 1 = 2, so the text ends in 22. The extra
  // leading digit of `result` takes the last carry.
  for (int i = kBcdDigits - 1; i >= 0; --i) {
    unsigned t = nibbles[i] + carry;
    result[i + 1] = std::uint8_t(t % 10);
    carry = t / 10;
  }
  result[0] = std::uint8_t(carry);

  const unsigned total = kBcdDigits + 1;
  const unsigned intDigits = total - decimals;
  std::string text;
  unsigned first = 0;
  while (first + 1 < intDigits && result[first] == 0) ++first;
  for (unsigned i = first; i < intDigits; ++i) text.push_back(char('0' + result[i]));
  if (decimals > 0) {
    text.push_back('.');
    for (unsigned i = intDigits; i < total; ++i) text.push_back(char('0' + result[i]));
  }
  bool allZero = true;
  for (unsigned i = 0; i < total; ++i) allZero = allZero && result[i] == 0;
  if (negative && !allZero) text.insert(text.begin(), '-');
  return text;
}

// The descriptor fills the last 10 bytes of the field and the leader everything before it, so
// field.size must be at least 10. The returned leader is a view, valid only while the record
// buffer is.
BlobRef DecodeBlobRef(const FieldDef& field, const std::uint8_t* in) {
  unsigned leader = field.size - kBlobDescriptorSize;
  const std::uint8_t* d = in + leader;
  BlobRef ref;
  // One word holds both parts: 0x00012003 means offset 0x12000, index 3.
  std::uint32_t where = LoadLE32(d);
  ref.offset = where & 0xFFFFFF00u;
  ref.index = std::uint8_t(where & 0xFF);
  ref.length = LoadLE32(d + 4);
  ref.modNumber = std::uint16_t(d[8] | d[9] << 8);
  ref.leader = std::string_view(reinterpret_cast<const char*>(in), leader);
  return ref;
}

void EncodeBlobRef(const BlobRef& ref, const FieldDef& field, std::uint8_t* out) {
  unsigned leader = field.size - kBlobDescriptorSize;
  std::memset(out, 0, leader);
  std::memcpy(out, ref.leader.data(), std::min<std::size_t>(ref.leader.size(), leader));
  std::uint8_t* d = out + leader;
  // The low byte of the offset must be zero, or it would mix with the index.
  StoreLE32(ref.offset | ref.index, d);
  StoreLE32(ref.length, d + 4);
  d[8] = std::uint8_t(ref.modNumber);
  d[9] = std::uint8_t(ref.modNumber >> 8);
}

DBIResult EncodeField(const FieldDef& field, const Value& value, std::uint8_t* out) {
  unsigned width = FieldWidth(field.type, field.size);
  if (width == 0 || IsBlobType(field.type)) return DBIERR_BADVALUE;
  if (value.is_null()) {
    std::memset(out, 0, width);
    return DBIERR_NONE;
  }
  auto wantKind = [&](Value::Kind k) { return value.kind() == k; };
  switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Bytes: {
      if (!wantKind(Value::Kind::Bytes)) return DBIERR_BADVALUE;
      const std::string& b = value.as_bytes();
      if (b.size() > width) return DBIERR_BADVALUE;
      if (field.type == FieldType::Alpha && b.find('\0') != std::string::npos) {
        return DBIERR_BADVALUE;
      }
      std::memcpy(out, b.data(), b.size());
      std::memset(out + b.size(), 0, width - b.size());
      return DBIERR_NONE;
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: {
      if (!wantKind(Value::Kind::Int)) return DBIERR_BADVALUE;
      std::int64_t v = value.as_int();
      std::int64_t lo = 0, hi = 0;
      switch (field.type) {
        case FieldType::Short: lo = -32767; hi = 32767; break;
        case FieldType::Date: lo = -2'147'483'647; hi = 3'652'059; break;  // days before year 1 too
        case FieldType::Time: lo = 0; hi = 86'399'999; break;
        default: lo = -2'147'483'647; hi = 2'147'483'647; break;
      }
      if (v < lo || v > hi) return DBIERR_BADVALUE;
      EncodeSortableInt(v, width, out);
      return DBIERR_NONE;
    }
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
      if (!wantKind(Value::Kind::Double) || !std::isfinite(value.as_double())) {
        return DBIERR_BADVALUE;
      }
      EncodeSortableDouble(value.as_double(), out);
      return DBIERR_NONE;
    case FieldType::Logical:
      if (!wantKind(Value::Kind::Bool)) return DBIERR_BADVALUE;
      out[0] = value.as_bool() ? 0x81 : 0x80;
      return DBIERR_NONE;
    case FieldType::Bcd:
      if (!wantKind(Value::Kind::Bytes)) return DBIERR_BADVALUE;
      return EncodeBcd(value.as_bytes(), field.size, out);
    default:
      return DBIERR_BADVALUE;
  }
}

Value DecodeField(const FieldDef& field, const std::uint8_t* in) {
  Value v;
  DecodeFieldInto(field, in, v);
  return v;
}

}  // namespace engine::paradox
