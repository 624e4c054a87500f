// A rebuild of a table of each level, keyed or not, with every field type its level has (blobs
// of every size among them): the rebuilt table holds the same values in the same order and
// verifies sound.
#include <gtest/gtest.h>

#include "engine/paradox/bytes.h"
#include "engine/paradox/value_codec.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

struct LevelCase {
  int level;
  bool keyed;
};

class RebuildLevelTest : public TableUtilityTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(RebuildLevelTest, KeepsEveryValue) {
  const auto [level, keyed] = GetParam();
  paradox::TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = 2;
  spec.keyFieldCount = keyed ? 1 : 0;
  spec.fields = paradox::testing::AllFieldsForLevel(level);
  const fs::path db = dataDir_ / "TODOS.DB";
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, paradox::testing::SampleRecords(spec.fields, 300, keyed)),
            DBIERR_NONE);
  std::vector<paradox::testing::Record> before;
  ASSERT_EQ(paradox::testing::ReadRecords(db, before), DBIERR_NONE);
  Edit(db, [](auto& b) { paradox::StoreU32(b.data() + 6, 299); });  // a count to repair

  std::int32_t verified = -1;
  ASSERT_EQ(Verify(db, verified), DBIERR_NONE);
  EXPECT_EQ(verified, 1);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  ASSERT_EQ(Verify(db, verified), DBIERR_NONE);
  EXPECT_EQ(verified, 0);
  std::vector<paradox::testing::Record> after;
  ASSERT_EQ(paradox::testing::ReadRecords(db, after), DBIERR_NONE);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(ReadResultTable(Result("Rebuild.DB")).empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, RebuildLevelTest,
                         ::testing::Values(LevelCase{3, true}, LevelCase{3, false},
                                           LevelCase{4, true}, LevelCase{4, false},
                                           LevelCase{5, true}, LevelCase{5, false},
                                           LevelCase{7, true}, LevelCase{7, false}),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.level) +
                                  (info.param.keyed ? "_keyed" : "_unkeyed");
                         });

// Records whose every value is sound go over byte for byte, whatever their encoding: a -0.0
// keeps its own bytes, which decoding and encoding again would make +0.0. A record with bytes
// after its text's end goes over without them.
TEST_F(TableUtilityTest, SoundRecordsGoOverAsTheirStoredBytes) {
  using paradox::FieldType;
  using paradox::MakeField;
  using paradox::Value;
  paradox::TableSpec spec;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Valor", FieldType::Number),
                 MakeField("Nome", FieldType::Alpha, 10)};
  const fs::path db = dataDir_ / "VALORES.DB";
  std::vector<paradox::testing::Record> rows;
  for (int i = 0; i < 200; ++i) {
    rows.push_back({Value::Int(i + 1), Value::Double(i * 0.5), Value::Bytes("N" + std::to_string(i))});
  }
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, rows), DBIERR_NONE);
  constexpr std::size_t kRecord = 22, kValor = 4, kNome = 12;
  auto recordAt = [&](std::vector<std::uint8_t>& b, int block, int pos) {
    return paradox::LoadU16(b.data() + 2) + std::size_t(block) * 1024 + 6 + pos * kRecord;
  };
  Edit(db, [&](auto& b) {
    std::fill_n(b.begin() + recordAt(b, 1, 3) + kValor, 8, 0xFF);  // -0.0 as its sign bit stored
    b[recordAt(b, 1, 3) + kValor] = 0x7F;
    b[recordAt(b, 2, 4) + kNome + 8] = 'x';  // after the text's end
  });
  const std::vector<std::uint8_t> before = ReadAll(db);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  std::vector<std::uint8_t> after = ReadAll(db);
  auto bytesOf = [&](std::vector<std::uint8_t>& b, int block, int pos) {
    const std::size_t at = recordAt(b, block, pos);
    return std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + kRecord);
  };
  std::vector<std::uint8_t> old = before;
  EXPECT_EQ(bytesOf(after, 1, 3), bytesOf(old, 1, 3));
  std::vector<std::uint8_t> cleaned = bytesOf(old, 2, 4);
  cleaned[kNome + 8] = 0;
  EXPECT_EQ(bytesOf(after, 2, 4), cleaned);
  std::int32_t verified = -1;
  ASSERT_EQ(Verify(db, verified), DBIERR_NONE);
  EXPECT_EQ(verified, 0);
}

// A table whose records are out of key order and too many to hold (more than 32 MB of them):
// the new table is sorted through runs on disk, and a key that repeats one far before it goes
// to the key-violation table; every record is in one or the other.
TEST_F(TableUtilityTest, ALargeTableOutOfOrderIsSortedOnDiskAndLosesNothing) {
  using paradox::FieldType;
  using paradox::MakeField;
  using paradox::Value;
  paradox::TableSpec spec;
  spec.blockSizeKB = 32;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Texto", FieldType::Alpha, 250)};
  constexpr int kRecords = 140000;
  const fs::path db = dataDir_ / "GRANDE.DB";
  {
    paradox::TableWriter w;
    ASSERT_EQ(w.Create(db, spec), DBIERR_NONE);
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_EQ(w.Append({Value::Int(i), Value::Bytes("t" + std::to_string(i))}), DBIERR_NONE);
    }
    ASSERT_EQ(w.Finish(), DBIERR_NONE);
  }
  // The keys along the chain scattered, and the last record given the first one's key.
  Edit(db, [&](auto& b) {
    const std::size_t first = paradox::LoadU16(b.data() + 2);
    const unsigned perBlock = (32 * 1024 - 6) / 254;
    for (int i = 0; i < kRecords; ++i) {
      const std::size_t at = first + std::size_t(i / perBlock) * 32 * 1024 + 6 + (i % perBlock) * 254;
      paradox::EncodeSortableInt(i == kRecords - 1 ? 7919 % kRecords : (std::int64_t(i) * 7919) % kRecords,
                                 4, b.data() + at);
    }
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  std::vector<paradox::testing::Record> back, aside;
  ASSERT_EQ(paradox::testing::ReadRecords(db, back), DBIERR_NONE);
  ASSERT_EQ(paradox::testing::ReadRecords(Result("KEYVIOL.DB"), aside), DBIERR_NONE);
  EXPECT_EQ(back.size(), std::size_t(kRecords - 1));
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0][0], Value::Int(7919 % kRecords));
  EXPECT_EQ(aside[0][1], Value::Bytes("t" + std::to_string(kRecords - 1)));  // the later one
  for (std::size_t i = 1; i < back.size(); ++i) {
    ASSERT_LT(back[i - 1][0].as_int(), back[i][0].as_int()) << i;
  }
  std::int32_t verified = -1;
  ASSERT_EQ(Verify(db, verified), DBIERR_NONE);
  EXPECT_EQ(verified, 0);
}

}  // namespace
}  // namespace engine::testing
