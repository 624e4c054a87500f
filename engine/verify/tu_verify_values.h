#pragma once
// Whether the stored bytes of one field are a value its type can hold. Inline: the verifier
// and the rebuild ask it of every field of every record.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/paradox/field_types.h"
#include "engine/paradox/value_codec.h"

namespace engine {

namespace verify_detail {

constexpr std::int64_t kLastDay = 3652059;  // 9999-12-31
constexpr std::int64_t kDayMs = 86400000;

inline std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline bool AllZero(const std::uint8_t* p, unsigned n) {
  std::uint64_t any = 0;
  if (n < 8) {
    for (unsigned i = 0; i < n; ++i) any |= p[i];
    return any == 0;
  }
  for (unsigned i = 0; i + 8 <= n; i += 8) any |= Word(p + i);
  return (any | Word(p + n - 8)) == 0;  // the last word overlaps the ones before
}

// Whether an alpha field's bytes after its first NUL, if any, are all NULs too. A word at a
// time: the lowest flagged byte of the zero-byte test is the word's first NUL.
inline bool TextEndsClean(const std::uint8_t* p, unsigned width) {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  unsigned i = 0;
  for (; i + 8 <= width; i += 8) {
    const std::uint64_t w = Word(p + i);
    const std::uint64_t zero = (w - kLow) & ~w & kHigh;
    if (zero == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      const unsigned first = static_cast<unsigned>(std::countr_zero(zero)) / 8;
      if (first < 7 && (w >> (8 * (first + 1))) != 0) return false;
      return AllZero(p + i + 8, width - i - 8);
    } else {
      break;
    }
  }
  while (i < width && p[i] != 0) ++i;
  return AllZero(p + i, width - i);
}

// Each type's test of sound bytes: blank, or a value the type can hold.
inline bool AlphaSound(const std::uint8_t* p, unsigned width) { return TextEndsClean(p, width); }
// Days before year 1 are dates still: they read and write back to the same bytes.
inline bool DateSound(const std::uint8_t* p) {
  if (AllZero(p, 4)) return true;
  return paradox::DecodeSortableInt(p, 4) <= kLastDay;
}
inline bool TimeSound(const std::uint8_t* p) {
  if (AllZero(p, 4)) return true;
  const std::int64_t ms = paradox::DecodeSortableInt(p, 4);
  return ms >= 0 && ms < kDayMs;
}
inline bool LogicalSound(const std::uint8_t* p) { return p[0] == 0 || p[0] == 0x80 || p[0] == 0x81; }
inline bool NumberSound(const std::uint8_t* p) {
  return AllZero(p, 8) || std::isfinite(paradox::DecodeSortableDouble(p));
}
inline bool TimestampSound(const std::uint8_t* p) {
  if (AllZero(p, 8)) return true;
  const double ms = paradox::DecodeSortableDouble(p);
  return std::isfinite(ms) && ms < double(kLastDay + 1) * kDayMs;  // before year 1 too
}
inline bool BcdSound(const std::uint8_t* p, unsigned decimals) {
  // Blank, whatever the digits hold; or without the flag and without digits, which reads blank.
  if (p[0] == 0 || ((p[0] & paradox::kBcdValueFlag) == 0 && AllZero(p + 1, paradox::kBcdWidth - 1))) {
    return true;
  }
  return (p[0] & paradox::kBcdValueFlag) != 0 && (p[0] & 0x3F) == decimals;
}

template <typename Sound>
bool EveryRecord(const std::uint8_t* at, unsigned count, unsigned stride, Sound sound) {
  for (unsigned r = 0; r < count; ++r, at += stride) {
    if (!sound(at)) return false;
  }
  return true;
}

}  // namespace verify_detail

// nullptr when the bytes hold a value of the field's type (or are blank), else what is wrong
// with them (UTF-8). Blob fields are judged by their reference, elsewhere.
inline const char* FieldValueProblem(const paradox::FieldDef& field, const std::uint8_t* p) {
  using paradox::FieldType;
  using namespace verify_detail;
  switch (field.type) {
    case FieldType::Alpha:
      return AlphaSound(p, field.size) ? nullptr : "texto com bytes depois do seu terminador";
    case FieldType::Date:
      return DateSound(p) ? nullptr : "data impossível";
    case FieldType::Time:
      return TimeSound(p) ? nullptr : "hora impossível";
    case FieldType::Logical:
      return LogicalSound(p) ? nullptr : "valor lógico impossível";
    case FieldType::Number:
    case FieldType::Money:
      return NumberSound(p) ? nullptr : "número impossível";
    case FieldType::Timestamp:
      return TimestampSound(p) ? nullptr : "data e hora impossíveis";
    case FieldType::Bcd:
      return BcdSound(p, field.size) ? nullptr : "número decimal impossível";
    default:
      // S, I, + and Y hold a value in every bit pattern.
      return nullptr;
  }
}

// Whether the field at `offset` is sound in each of `count` records `recordSize` bytes apart:
// FieldValueProblem gives nullptr for every one. One test of the type for the whole run.
inline bool FieldSoundInEveryRecord(const paradox::FieldDef& field, const std::uint8_t* records,
                                    unsigned count, unsigned recordSize, unsigned offset) {
  using paradox::FieldType;
  using namespace verify_detail;
  const std::uint8_t* at = records + offset;
  const unsigned size = field.size;
  switch (field.type) {
    case FieldType::Alpha:
      return EveryRecord(at, count, recordSize, [size](const std::uint8_t* p) { return AlphaSound(p, size); });
    case FieldType::Date:
      return EveryRecord(at, count, recordSize, DateSound);
    case FieldType::Time:
      return EveryRecord(at, count, recordSize, TimeSound);
    case FieldType::Logical:
      return EveryRecord(at, count, recordSize, LogicalSound);
    case FieldType::Number:
    case FieldType::Money:
      return EveryRecord(at, count, recordSize, NumberSound);
    case FieldType::Timestamp:
      return EveryRecord(at, count, recordSize, TimestampSound);
    case FieldType::Bcd:
      return EveryRecord(at, count, recordSize, [size](const std::uint8_t* p) { return BcdSound(p, size); });
    default:
      return true;
  }
}

}  // namespace engine
