#pragma once
// Whether the stored bytes of one field are a value its type can hold. Inline: the verifier
// and the rebuild ask it of every field of every record.
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox {

namespace value_detail {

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

// The stored bytes of a 4-byte sortable integer as the number they hold.
inline std::int32_t SortableInt32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return static_cast<std::int32_t>(v ^ 0x80000000u);
}
inline std::uint64_t BigEndian64(const std::uint8_t* p) {
  std::uint64_t v = Word(p);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

#if defined(__SSE2__)
// Bit i set when byte i of the 16 at `at` is a NUL.
[[gnu::always_inline]] inline unsigned NulMask(const std::uint8_t* at) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_setzero_si128())));
}

// TextEndsClean for a field of 16 to 64 bytes, as `Loads` = ceil(width / 16) loads of 16 bytes,
// the last overlapping the ones before: the whole field's NUL mask at once, whose set bits
// must run unbroken from its lowest one to its top. A fixed count of loads, so that a loop
// over many values of one field runs straight through.
template <unsigned Loads>
[[gnu::always_inline]] inline bool TextEndsCleanIn(const std::uint8_t* p, unsigned width) {
  std::uint64_t m = 0;
  for (unsigned k = 0; k + 1 < Loads; ++k) m |= std::uint64_t(NulMask(p + 16 * k)) << (16 * k);
  m |= std::uint64_t(NulMask(p + width - 16)) << (width - 16);
  const std::uint64_t all = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
  return m == 0 || (m | (m - 1)) == all;
}

// TextEndsClean for fields of 16 bytes or more, 16 bytes at a time: bit i of a mask is set
// when byte i is a NUL, and the bytes from the first NUL on are all NULs when the mask's set
// bits run unbroken from its lowest one to its top.
[[gnu::always_inline]] inline bool TextEndsCleanWide(const std::uint8_t* p, unsigned width) {
  switch ((width + 15) / 16) {
    case 1: return TextEndsCleanIn<1>(p, width);
    case 2: return TextEndsCleanIn<2>(p, width);
    case 3: return TextEndsCleanIn<3>(p, width);
    case 4: return TextEndsCleanIn<4>(p, width);
    default: break;
  }
  unsigned i = 0;
  for (; i + 16 <= width; i += 16) {
    const unsigned z = NulMask(p + i);
    if (z == 0) continue;
    if ((z | (z - 1)) != 0xFFFFu) return false;
    return AllZero(p + i + 16, width - i - 16);
  }
  if (i == width) return true;
  // The last bytes: the final 16 of the field, of which only the top `rest` are new.
  const unsigned rest = width - i;
  const unsigned z = NulMask(p + width - 16) >> (16 - rest);
  return z == 0 || (z | (z - 1)) == (1u << rest) - 1;
}
#endif

// Each type's test of sound bytes: blank, or a value the type can hold.
[[gnu::always_inline]] inline bool AlphaSound(const std::uint8_t* p, unsigned width) {
#if defined(__SSE2__)
  if (width >= 16) return TextEndsCleanWide(p, width);
#endif
  return TextEndsClean(p, width);
}
inline bool DateSound(const std::uint8_t* p) {
  // Blank (stored 0) reads as INT32_MIN. Days before year 1 are dates still: they read and
  // write back to the same bytes; only days past the last one are none.
  return SortableInt32(p) <= kLastDay;
}
inline bool TimeSound(const std::uint8_t* p) {
  const std::int32_t ms = SortableInt32(p);
  return ms == INT32_MIN || static_cast<std::uint32_t>(ms) < std::uint32_t(kDayMs);
}
inline bool LogicalSound(const std::uint8_t* p) { return p[0] == 0 || p[0] == 0x80 || p[0] == 0x81; }
inline bool NumberSound(const std::uint8_t* p) {
  // The exponent as stored: kept for a non-negative value (top bit set), inverted for a
  // negative one. Infinities and NaNs have every exponent bit set once decoded.
  const std::uint64_t bits = BigEndian64(p);
  const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
  return bits == 0 || ((bits >> 63) != 0 ? exponent != 0x7FF : exponent != 0);
}
inline bool TimestampSound(const std::uint8_t* p) {
  if (Word(p) == 0) return true;
  const double ms = DecodeSortableDouble(p);
  return std::isfinite(ms) && ms < double(kLastDay + 1) * kDayMs;  // before year 1 too
}
inline bool BcdSound(const std::uint8_t* p, unsigned decimals) {
  // Blank, whatever the digits hold; or without the flag and without digits, which reads blank.
  if (p[0] == 0 || ((p[0] & kBcdValueFlag) == 0 && AllZero(p + 1, kBcdWidth - 1))) {
    return true;
  }
  return (p[0] & kBcdValueFlag) != 0 && (p[0] & 0x3F) == decimals;
}

}  // namespace value_detail

// nullptr when the bytes hold a value of the field's type (or are blank), else what is wrong
// with them (UTF-8). Blob fields are judged by their reference, elsewhere.
inline const char* FieldValueProblem(const FieldDef& field, const std::uint8_t* p) {
  using namespace value_detail;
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

// The value tests of a table's records, worked out once from its fields: every field whose
// stored bytes can hold an impossible value, by offset and kind. Blob fields are left out
// (their reference is judged elsewhere), and so are S, I, + and Y.
class RecordValueChecks {
 public:
  RecordValueChecks() = default;
  RecordValueChecks(const std::vector<FieldDef>& fields,
                    const std::vector<unsigned>& offsets) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const unsigned at = offsets[i];
      switch (fields[i].type) {
        case FieldType::Alpha: alpha_.push_back({at, fields[i].size}); break;
        case FieldType::Bcd: bcd_.push_back({at, fields[i].size}); break;
        case FieldType::Date: dates_.push_back(at); break;
        case FieldType::Time: times_.push_back(at); break;
        case FieldType::Logical: logicals_.push_back(at); break;
        case FieldType::Number: case FieldType::Money: numbers_.push_back(at); break;
        case FieldType::Timestamp: timestamps_.push_back(at); break;
        default: break;
      }
    }
    empty_ = alpha_.empty() && bcd_.empty() && dates_.empty() && times_.empty() &&
             logicals_.empty() && numbers_.empty() && timestamps_.empty();
  }

  // Whether every judged value of the record is sound: FieldValueProblem gives nullptr for
  // each of its fields. The fields are taken kind by kind, so that no test is chosen per field.
  [[gnu::always_inline]] bool RecordSound(const std::uint8_t* record) const {
    using namespace value_detail;
    bool sound = true;
    for (unsigned at : numbers_) sound &= NumberSound(record + at);
    for (unsigned at : dates_) sound &= DateSound(record + at);
    for (unsigned at : times_) sound &= TimeSound(record + at);
    for (unsigned at : logicals_) sound &= LogicalSound(record + at);
    for (unsigned at : timestamps_) sound &= TimestampSound(record + at);
    for (const Sized& f : bcd_) sound &= BcdSound(record + f.offset, f.size);
    for (const Sized& f : alpha_) {
      if (!sound) break;
      sound = AlphaSound(record + f.offset, f.size);
    }
    return sound;
  }

  // The position of the first of `count` records, `recordSize` bytes apart, whose values are
  // not all sound; `count` when every one is. The records are first tested field by field;
  // only a run with an unsound value is walked record by record to find the first.
  unsigned FirstUnsound(const std::uint8_t* records, unsigned count, unsigned recordSize) const {
    if (empty_ || AllSound(records, count, recordSize)) return count;
    for (unsigned r = 0; r < count; ++r, records += recordSize) {
      if (!RecordSound(records)) return r;
    }
    return count;
  }

 private:
  // Whether every judged value of `count` records is sound, one field at a time down the
  // records: each loop runs one test over values a record apart, with no choice inside it.
  bool AllSound(const std::uint8_t* records, unsigned count, unsigned recordSize) const {
    using namespace value_detail;
    const std::size_t end = std::size_t(count) * recordSize;
    bool sound = true;
    auto down = [&](unsigned at, auto test) {
      for (std::size_t r = at; r < end; r += recordSize) sound &= test(records + r);
    };
    for (unsigned at : numbers_) down(at, NumberSound);
    for (unsigned at : dates_) down(at, DateSound);
    for (unsigned at : times_) down(at, TimeSound);
    for (unsigned at : logicals_) down(at, LogicalSound);
    for (unsigned at : timestamps_) down(at, TimestampSound);
    for (const Sized& f : bcd_) {
      down(f.offset, [d = f.size](const std::uint8_t* p) { return BcdSound(p, d); });
    }
    for (const Sized& f : alpha_) {
      if (!sound) break;
      const unsigned w = f.size;
#if defined(__SSE2__)
      // Fields of up to 64 bytes with their count of loads fixed for the whole loop.
      if (w >= 16 && w <= 64) {
        switch ((w + 15) / 16) {
          case 1: down(f.offset, [w](const std::uint8_t* p) { return TextEndsCleanIn<1>(p, w); }); break;
          case 2: down(f.offset, [w](const std::uint8_t* p) { return TextEndsCleanIn<2>(p, w); }); break;
          case 3: down(f.offset, [w](const std::uint8_t* p) { return TextEndsCleanIn<3>(p, w); }); break;
          default: down(f.offset, [w](const std::uint8_t* p) { return TextEndsCleanIn<4>(p, w); }); break;
        }
        continue;
      }
#endif
      down(f.offset, [w](const std::uint8_t* p) { return AlphaSound(p, w); });
    }
    return sound;
  }

  struct Sized {
    unsigned offset;
    std::uint8_t size;  // the alpha width or the BCD decimals
  };
  std::vector<Sized> alpha_, bcd_;
  std::vector<unsigned> dates_, times_, logicals_, numbers_, timestamps_;
  bool empty_ = true;
};

}  // namespace engine::paradox
