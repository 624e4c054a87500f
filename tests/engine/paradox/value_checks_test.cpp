// The judgement of a field's stored bytes, one record at a time and over a run of records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/paradox/value_checks.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox {
namespace {

// An alpha value is sound when every byte after its first NUL is a NUL.
bool AlphaReference(const std::vector<std::uint8_t>& bytes) {
  // A byte-by-byte yardstick to hold the checker against. Once set, the flag stays set: for 'a',
  // 0, 0x80 it turns true at the second byte, and the third then makes the value unsound.
  bool ended = false;
  for (std::uint8_t b : bytes) {
    if (ended && b != 0) return false;
    ended = ended || b == 0;
  }
  return true;
}

// Each value is `end` letters padded with NULs, with one stray byte then put into it. At width 5
// and end 2, a stray at 1 replaces a letter and one at 2 lengthens the text, and both are sound; a
// stray at 3 follows the NUL at 2, so the value is unsound. A stray at 5 changes nothing.
TEST(ValueChecks, AlphaBytesAfterTheTerminatorAtEveryWidthAndPlace) {
  for (unsigned width = 1; width <= 72; ++width) {  // past 64: the longer fields' path
    const auto field = MakeField("A", FieldType::Alpha, width);
    for (unsigned end = 0; end <= width; ++end) {        // where the text stops
      for (unsigned stray = 0; stray <= width; ++stray) {  // a non-NUL byte there (width: none)
        std::vector<std::uint8_t> bytes(width, 0);
        for (unsigned i = 0; i < end; ++i) bytes[i] = 'a' + i % 26;
        if (stray < width) bytes[stray] = 0x80;
        SCOPED_TRACE(testing::Message() << "width " << width << " end " << end << " stray " << stray);
        const bool sound = AlphaReference(bytes);
        EXPECT_EQ(FieldValueProblem(field, bytes.data()) == nullptr, sound);
        // The same value in the middle of a run of sound records.
        std::vector<std::uint8_t> run(3 * width, 0);
        // The neighbours hold nothing but NULs, so they are blank and sound, and an unsound record
        // can only be the middle one.
        std::copy(bytes.begin(), bytes.end(), run.begin() + width);
        const RecordValueChecks checks({field}, {0});
        // The answer is the index of the first unsound record, or the number of records when there
        // is none: 1 or 3 here.
        EXPECT_EQ(checks.FirstUnsound(run.data(), 3, width), sound ? 3u : 1u);
      }
    }
  }
}

TEST(ValueChecks, ImpossibleValuesOfEachType) {
  struct Case {
    const char* what;
    FieldDef field;
    std::vector<std::uint8_t> bytes;
    bool sound;
  };
  auto sortableInt = [](std::int64_t v) {
    std::vector<std::uint8_t> b(4);
    EncodeSortableInt(v, 4, b.data());
    return b;
  };
  auto sortableDouble = [](double v) {
    std::vector<std::uint8_t> b(8);
    EncodeSortableDouble(v, b.data());
    return b;
  };
  // The first byte carries the flags and the number of decimals, the last one the two lowest
  // digits: 0x12 is a 1 and a 2.
  auto bcd = [](std::uint8_t first, std::uint8_t last) {
    std::vector<std::uint8_t> b(17, 0);
    b[0] = first;
    b[16] = last;
    return b;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Several cases sit on both sides of a limit. Day 3652059 is 9999-12-31, so 3652060 is refused
  // both as a date and, times 86400000 milliseconds, as a timestamp. Days at or below 0 pass,
  // while a time must lie within 0 to 86399999.
  const std::vector<Case> cases = {
      {"blank date", MakeField("D", FieldType::Date), {0, 0, 0, 0}, true},
      {"first day", MakeField("D", FieldType::Date), sortableInt(1), true},
      {"last day", MakeField("D", FieldType::Date), sortableInt(3652059), true},
      {"day 0, the last day before year 1", MakeField("D", FieldType::Date), sortableInt(0), true},
      {"a day long before year 1", MakeField("D", FieldType::Date), sortableInt(-400000), true},
      {"after the last day", MakeField("D", FieldType::Date), sortableInt(3652060), false},
      {"last millisecond", MakeField("T", FieldType::Time), sortableInt(86399999), true},
      {"a whole day", MakeField("T", FieldType::Time), sortableInt(86400000), false},
      {"negative time", MakeField("T", FieldType::Time), sortableInt(-1), false},
      {"true", MakeField("L", FieldType::Logical), {0x81}, true},
      {"logical 2", MakeField("L", FieldType::Logical), {0x82}, false},
      {"negative number", MakeField("N", FieldType::Number), sortableDouble(-2.5), true},
      {"infinite number", MakeField("N", FieldType::Number), sortableDouble(inf), false},
      {"negative infinite money", MakeField("M", FieldType::Money), sortableDouble(-inf), false},
      {"not a number", MakeField("N", FieldType::Number), sortableDouble(std::nan("")), false},
      {"timestamp of day 1", MakeField("@", FieldType::Timestamp), sortableDouble(86400000.0), true},
      {"timestamp before day 1", MakeField("@", FieldType::Timestamp), sortableDouble(1.0), true},
      {"timestamp before year 1", MakeField("@", FieldType::Timestamp), sortableDouble(-8.64e9), true},
      {"timestamp after the last day", MakeField("@", FieldType::Timestamp),
       sortableDouble(3652060.0 * 86400000.0), false},
      {"BCD without its flag and without digits", MakeField("#", FieldType::Bcd, 2), bcd(0x02, 0), true},
      {"BCD without its flag, with digits", MakeField("#", FieldType::Bcd, 2), bcd(0x02, 0x12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null result means that nothing is wrong with the value.
    EXPECT_EQ(FieldValueProblem(c.field, c.bytes.data()) == nullptr, c.sound);
    const unsigned w = static_cast<unsigned>(c.bytes.size());
    // The blanks must pass for each type listed. If one did not, the run would report record 0
    // instead of 2 for a bad value or 4 for a sound one.
    std::vector<std::uint8_t> run(4 * w, 0);  // blank, blank, the value, blank
    std::copy(c.bytes.begin(), c.bytes.end(), run.begin() + 2 * w);
    const RecordValueChecks checks({c.field}, {0});
    EXPECT_EQ(checks.FirstUnsound(run.data(), 4, w), c.sound ? 4u : 2u);
  }
}

}  // namespace
}  // namespace engine::paradox
