/*
 * Checks the conversion between values and the bytes stored in a record, mostly by encoding a
 * value, comparing the bytes, and decoding them again. Numeric fields are held to a form whose
 * byte order is their numeric order, with all zero bytes kept aside for blank. Values that a type
 * cannot hold must be refused, not trimmed or converted. Blob descriptors have their own pair of
 * functions, and the day numbers behind dates and timestamps are checked last.
 */
#include "engine/paradox/value_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/paradox/dates.h"

namespace engine::paradox {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer starts as 0xEE so that a byte the encoder fails to write shows up in the comparison;
// padding and blanks have to be written out as zeros. A refusal is reported here, but the buffer
// is still returned.
Bytes Encode(const FieldDef& f, const Value& v) {
  Bytes out(FieldWidth(f.type, f.size), 0xEE);
  EXPECT_EQ(EncodeField(f, v, out.data()), DBIERR_NONE);
  return out;
}

// One value and its exact stored form, checked in both directions, so the value must be in the
// form that decoding gives back.
struct Example {
  FieldDef field;
  Value value;
  Bytes stored;
};

// Stored forms documented for real files, and their decoded values.
TEST(ValueCodec, DocumentedEncodingsBothWays) {
  using std::chrono::year;
  // Integers are stored high byte first with the sign bit flipped: -300 is 0xFED4 in 16 bits and
  // becomes 0x7ED4. A double of zero or more also has its sign bit flipped, so 100.5 goes from
  // 0x40592000... to 0xC0592000..., while a negative one has all its bits inverted: -1.0 goes from
  // 0xBFF00000... to 0x400FFFFF... .
  const std::vector<Example> examples = {
      {MakeField("s", FieldType::Short), Value::Int(1), {0x80, 0x01}},
      {MakeField("s", FieldType::Short), Value::Int(256), {0x81, 0x00}},
      {MakeField("s", FieldType::Short), Value::Int(-2), {0x7F, 0xFE}},
      {MakeField("s", FieldType::Short), Value::Int(-300), {0x7E, 0xD4}},
      {MakeField("i", FieldType::Long), Value::Int(1), {0x80, 0x00, 0x00, 0x01}},
      {MakeField("i", FieldType::Long), Value::Int(-1), {0x7F, 0xFF, 0xFF, 0xFF}},
      {MakeField("+", FieldType::AutoInc), Value::Int(3), {0x80, 0x00, 0x00, 0x03}},
      {MakeField("d", FieldType::Date), Value::Int(728'783), {0x80, 0x0B, 0x1E, 0xCF}},
      {MakeField("t", FieldType::Time), Value::Int(3'601'000), {0x80, 0x36, 0xF2, 0x68}},
      {MakeField("n", FieldType::Number), Value::Double(100.5),
       {0xC0, 0x59, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {MakeField("n", FieldType::Number), Value::Double(0.0),
       {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {MakeField("n", FieldType::Number), Value::Double(-100.5),
       {0x3F, 0xA6, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {MakeField("$", FieldType::Money), Value::Double(-1.0),
       {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {MakeField("@", FieldType::Timestamp), Value::Double(63'716'202'001'000.0),
       {0xC2, 0xCC, 0xF9, 0x8A, 0xCB, 0x19, 0x34, 0x00}},
      {MakeField("l", FieldType::Logical), Value::Bool(false), {0x80}},
      {MakeField("l", FieldType::Logical), Value::Bool(true), {0x81}},
      {MakeField("a", FieldType::Alpha, 5), Value::Bytes("ab"), {'a', 'b', 0, 0, 0}},
      {MakeField("a", FieldType::Alpha, 3), Value::Bytes("abc"), {'a', 'b', 'c'}},
      {MakeField("y", FieldType::Bytes, 3), Value::Bytes(std::string("\x00\x01\x02", 3)),
       {0x00, 0x01, 0x02}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(std::string(1, FieldTypeLetter(e.field.type)));
    EXPECT_EQ(Encode(e.field, e.value), e.stored);
    EXPECT_EQ(DecodeField(e.field, e.stored.data()), e.value);
  }
}

TEST(ValueCodec, BcdDocumentedFormsAndText) {
  Bytes positive(17, 0), negative(17, 0xFF), zero(17, 0);
  positive[0] = 0xC2;
  positive[15] = 0x01;
  positive[16] = 0x23;
  negative[0] = 0x42;
  negative[15] = 0xFE;
  negative[16] = 0xDC;
  zero[0] = 0xC2;
  const FieldDef f = MakeField("b", FieldType::Bcd, 2);
  EXPECT_EQ(Encode(f, Value::Bytes("1.23")), positive);
  EXPECT_EQ(Encode(f, Value::Bytes("-1.23")), negative);
  EXPECT_EQ(Encode(f, Value::Bytes("0")), zero);
  // A negative zero must lose its sign, otherwise zero would have two stored forms and two places
  // in key order.
  EXPECT_EQ(Encode(f, Value::Bytes("-0.00")), zero);
  EXPECT_EQ(DecodeField(f, positive.data()), Value::Bytes("1.23"));
  EXPECT_EQ(DecodeField(f, negative.data()), Value::Bytes("-1.23"));
  EXPECT_EQ(DecodeField(f, zero.data()), Value::Bytes("0.00"));
  // Without the flag bit 0x40 and without digits: blank, not a number of inverted nines;
  // with digits it is still read as a number.
  for (std::uint8_t first : {0x02, 0x82}) {
    // Both first bytes lack the flag: 0x02 looks negative and 0x82 positive, and neither makes a
    // number of an empty value.
    Bytes careless(17, 0);
    careless[0] = first;
    EXPECT_TRUE(DecodeField(f, careless.data()).is_null()) << int(first);
    careless[16] = 0x01;
    EXPECT_FALSE(DecodeField(f, careless.data()).is_null()) << int(first);
  }

  // Text forms accepted and the text they read back as.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"5", "5.00"}, {"+5.1", "5.10"}, {".5", "0.50"}, {"007.250", "7.25"},
      {"-123456789012345678901234567890.99", "-123456789012345678901234567890.99"},
  };
  // Reading back gives one fixed form: no plus sign, no needless leading zeros, and as many
  // decimals as the field has. The longest text has 30 digits before the point and 2 after it,
  // which fills the 32.
  for (const auto& [in, out] : accepted) {
    Bytes b = Encode(f, Value::Bytes(in));
    EXPECT_EQ(DecodeField(f, b.data()), Value::Bytes(out)) << in;
  }
  // Text that does not fit or is not a number.
  Bytes b(17);
  // Three decimals do not fit a field of two and are not rounded. The last text has 31 digits
  // before the point, which with the two decimals would take 33 places.
  for (const char* bad : {"", "-", "1.234", "1e5", "12a", " 1", "1.2.3",
                          "1234567890123456789012345678901.5"}) {
    EXPECT_EQ(EncodeBcd(bad, 2, b.data()), DBIERR_BADVALUE) << bad;
  }
  // No decimals, and the full 32 digits.
  const FieldDef whole = MakeField("w", FieldType::Bcd, 0);
  Bytes w = Encode(whole, Value::Bytes("99999999999999999999999999999999"));
  EXPECT_EQ(DecodeField(whole, w.data()), Value::Bytes("99999999999999999999999999999999"));
  // The encoded bytes are a temporary, which lives until the end of the full expression, long
  // enough for the decoder to read them.
  EXPECT_EQ(DecodeField(whole, Encode(whole, Value::Bytes("-42")).data()), Value::Bytes("-42"));
}

// The nibbles are added up by place instead of being copied out as characters: 11 units and 10
// thousands make 11 + 10000 = 10011.
TEST(ValueCodec, BcdNibblesAboveNineCarry) {
  Bytes b(17, 0);
  b[0] = 0xC0;       // positive, no decimals
  b[16] = 0x0B;      // last digit nibble 11 -> 11
  b[15] = 0xA0;      // a nibble of 10 in the thousands -> 10000
  EXPECT_EQ(DecodeBcd(b.data(), 0), "10011");
}

// Blank is distinct from zero and from false, because those are stored with the top bit set: a
// Short of 0 is 0x80 0x00 and a false is 0x80. A Bytes field has no such bit, so one made up of
// zeros reads as null.
TEST(ValueCodec, BlankFieldsAreNullAndNullWritesBlank) {
  for (FieldDef f : {MakeField("a", FieldType::Alpha, 4), MakeField("d", FieldType::Date),
                     MakeField("s", FieldType::Short), MakeField("i", FieldType::Long),
                     MakeField("$", FieldType::Money), MakeField("n", FieldType::Number),
                     MakeField("l", FieldType::Logical), MakeField("t", FieldType::Time),
                     MakeField("@", FieldType::Timestamp), MakeField("+", FieldType::AutoInc),
                     MakeField("#", FieldType::Bcd, 4), MakeField("y", FieldType::Bytes, 3)}) {
    Bytes zero(FieldWidth(f.type, f.size), 0);
    EXPECT_TRUE(DecodeField(f, zero.data()).is_null()) << FieldTypeLetter(f.type);
    EXPECT_EQ(Encode(f, Value::Null()), zero) << FieldTypeLetter(f.type);
  }
  // An alpha value whose first byte is NUL is blank, whatever follows.
  const Bytes alpha = {0, 'x', 0};
  EXPECT_TRUE(DecodeField(MakeField("a", FieldType::Alpha, 3), alpha.data()).is_null());
}

// Vectors of unsigned bytes compare from the first byte on, as keys do, so each smaller number
// must encode to a smaller vector.
TEST(ValueCodec, ByteOrderIsNumericOrder) {
  const FieldDef n = MakeField("n", FieldType::Number);
  const std::vector<double> doubles = {-1e300, -100.5, -1.0, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e300};
  for (std::size_t i = 0; i + 1 < doubles.size(); ++i) {
    EXPECT_LT(Encode(n, Value::Double(doubles[i])), Encode(n, Value::Double(doubles[i + 1])));
  }
  // The two zeros differ in their sign bit. Inverted like other negatives, -0.0 would become
  // 0x7FFF... and sort apart from 0.0, so it has to be stored as 0.0 is.
  EXPECT_EQ(Encode(n, Value::Double(-0.0)), Encode(n, Value::Double(0.0)));
  const FieldDef s = MakeField("s", FieldType::Short);
  // The range starts at -32767, stored as 0x00 0x01, because the pattern below it is the blank.
  for (int v = -32767; v < 32767; v += 331) {
    EXPECT_LT(Encode(s, Value::Int(v)), Encode(s, Value::Int(v + 1)));
    EXPECT_EQ(DecodeField(s, Encode(s, Value::Int(v)).data()), Value::Int(v));
  }
}

TEST(ValueCodec, RefusesValuesTheTypeCannotHold) {
  struct Case {
    FieldDef field;
    Value value;
  };
  // The lowest integer of each width is refused because flipping its sign bit gives all zeros,
  // which is blank: -32768 is 0x8000 and would become 0x0000. Nothing is converted between kinds,
  // so an Int is refused for a Number or a Logical field. The text with a NUL inside would fit its
  // field, but it would break the rule that only NULs follow the first one.
  const std::vector<Case> cases = {
      {MakeField("s", FieldType::Short), Value::Int(-32768)},
      {MakeField("s", FieldType::Short), Value::Int(32768)},
      {MakeField("i", FieldType::Long), Value::Int(-2'147'483'648LL)},
      {MakeField("d", FieldType::Date), Value::Int(-2'147'483'648LL)},
      {MakeField("d", FieldType::Date), Value::Int(3'652'060)},
      {MakeField("t", FieldType::Time), Value::Int(86'400'000)},
      {MakeField("t", FieldType::Time), Value::Int(-1)},
      {MakeField("n", FieldType::Number), Value::Double(NAN)},
      {MakeField("n", FieldType::Number), Value::Double(INFINITY)},
      {MakeField("n", FieldType::Number), Value::Int(1)},
      {MakeField("l", FieldType::Logical), Value::Int(1)},
      {MakeField("a", FieldType::Alpha, 2), Value::Bytes("abc")},
      {MakeField("a", FieldType::Alpha, 4), Value::Bytes(std::string("a\0b", 3))},
      {MakeField("y", FieldType::Bytes, 2), Value::Bytes("abc")},
      {MakeField("m", FieldType::Memo, 20), Value::Bytes("x")},
  };
  for (const Case& c : cases) {
    // At least one byte is allocated, so that the encoder is handed a real buffer even if a width
    // were 0.
    Bytes out(std::max(1u, FieldWidth(c.field.type, c.field.size)));
    EXPECT_EQ(EncodeField(c.field, c.value, out.data()), DBIERR_BADVALUE)
        << FieldTypeLetter(c.field.type);
  }
}

// Unlike the numeric fields, the descriptor is low byte first. After the leader come 4 bytes that
// share offset and index: the index takes the lowest byte, so 0x3000 with 0x3F is 0x303F, and an
// offset must be a multiple of 256 to survive. Then come 4 bytes of length, where 555 is 0x022B,
// and 2 of modification number.
TEST(ValueCodec, BlobDescriptorLayout) {
  const FieldDef m = MakeField("m", FieldType::Memo, 14);  // 4-byte leader
  BlobRef ref;
  ref.offset = 0x3000;
  ref.index = 0x3F;
  ref.length = 555;
  ref.modNumber = 7;
  ref.leader = "abcd";
  Bytes out(14);
  EncodeBlobRef(ref, m, out.data());
  EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 'd', 0x3F, 0x30, 0, 0, 0x2B, 0x02, 0, 0, 7, 0}));
  BlobRef back = DecodeBlobRef(m, out.data());
  EXPECT_EQ(back.offset, 0x3000u);
  EXPECT_EQ(back.index, 0x3F);
  EXPECT_EQ(back.length, 555u);
  EXPECT_EQ(back.modNumber, 7);
  EXPECT_EQ(back.leader, "abcd");
  // The 555 bytes could not sit in a 4-byte leader; they are at the offset.
  EXPECT_FALSE(back.in_leader());
}

TEST(Dates, DayNumbersOfDocumentedDates) {
  using namespace std::chrono;
  // Day 1 is the first of January of year 1, so day 0 is the day before it. A timestamp is the day
  // number times 86400000 plus the milliseconds of the day: 2020-02-01 is day 737456, which gives
  // 63716198400000, and 3601000 more for 01:00:01.
  EXPECT_EQ(DayNumberFromDate(year{1} / 1 / 1), 1);
  EXPECT_EQ(DayNumberFromDate(year{1996} / 5 / 4), 728'783);
  EXPECT_EQ(DayNumberFromDate(year{1900} / 1 / 1), 693'596);
  EXPECT_EQ(DayNumberFromDate(year{2018} / 1 / 1), 736'695);
  EXPECT_EQ(DayNumberFromDate(year{100} / 1 / 1), 36'160);
  EXPECT_EQ(DayNumberFromDate(year{9999} / 12 / 31), 3'652'059);
  EXPECT_EQ(DateFromDayNumber(728'783), year{1996} / 5 / 4);
  EXPECT_EQ(TimestampFrom(year{2020} / 2 / 1, 3'601'000), 63'716'202'001'000.0);
  EXPECT_EQ(TimestampFrom(year{1} / 1 / 1, 0), 86'400'000.0);
}

}  // namespace
}  // namespace engine::paradox
