/*
 * Judges whether the stored bytes of one field can be a value of its type, and gives a Portuguese
 * text when they cannot. A blank passes for each type tested here; other bytes are decoded or
 * masked and held to the type's range.
 */
#include "engine/tu_verify_values.h"

#include <cmath>
#include <cstring>

#include "engine/paradox/value_codec.h"

namespace engine {

namespace {

using paradox::FieldType;

constexpr std::int64_t kLastDay = 3652059;  // 9999-12-31
constexpr std::int64_t kDayMs = 86400000;

// Compares with a fixed block of 256 zero bytes, so a longer run gives false; an empty run counts
// as zero.
bool AllZero(const std::uint8_t* p, unsigned n) {
  static const std::uint8_t zeros[256] = {};
  return n <= sizeof zeros ? std::memcmp(p, zeros, n) == 0 : false;
}

}  // namespace

const char* FieldValueProblem(const paradox::FieldDef& field, const std::uint8_t* p) {
  switch (field.type) {
    case FieldType::Alpha: {
      const unsigned width = field.size;
      const void* nul = std::memchr(p, 0, width);
      if (nul == nullptr) return nullptr;
      const unsigned at = static_cast<unsigned>(static_cast<const std::uint8_t*>(nul) - p);
      // With width 6, "AB" and four NULs pass; "AB", a NUL, "C" and two NULs do not.
      return AllZero(p + at, width - at) ? nullptr : "texto com bytes depois do seu terminador";
    }
    case FieldType::Date: {
      if (AllZero(p, 4)) return nullptr;
      const std::int64_t day = paradox::DecodeSortableInt(p, 4);
      return day >= 1 && day <= kLastDay ? nullptr : "data impossível";
    }
    case FieldType::Time: {
      if (AllZero(p, 4)) return nullptr;
      const std::int64_t ms = paradox::DecodeSortableInt(p, 4);
      return ms >= 0 && ms < kDayMs ? nullptr : "hora impossível";
    }
    case FieldType::Logical:
      return p[0] == 0 || p[0] == 0x80 || p[0] == 0x81 ? nullptr : "valor lógico impossível";
    case FieldType::Number:
    case FieldType::Money: {
      if (AllZero(p, 8)) return nullptr;
      return std::isfinite(paradox::DecodeSortableDouble(p)) ? nullptr : "número impossível";
    }
    case FieldType::Timestamp: {
      if (AllZero(p, 8)) return nullptr;
      const double ms = paradox::DecodeSortableDouble(p);
      // Milliseconds count from day 1, so the least value is one whole day; the upper limit is the
      // midnight after kLastDay and is itself excluded.
      return std::isfinite(ms) && ms >= kDayMs && ms < double(kLastDay + 1) * kDayMs
                 ? nullptr
                 : "data e hora impossíveis";
    }
    case FieldType::Bcd: {
      if (p[0] == 0) return nullptr;  // blank, whatever the digits hold
      // For size 2, 0x42 passes: bit 0x40 is set and the low six bits equal 2. Bit 0x80 is not
      // looked at.
      return (p[0] & 0x40) != 0 && (p[0] & 0x3F) == field.size ? nullptr
                                                               : "número decimal impossível";
    }
    default:
      // S, I, + and Y hold a value in every bit pattern.
      return nullptr;
  }
}

}  // namespace engine
