// A record that could be read is in the rebuilt table, whatever field of it could not: that
// field is left blank, the record as it was also goes to PROBLEM.DB, and "Rebuild.DB" names
// the field. Only a record that cannot be placed (its key unreadable) leaves the table. Values
// whose bytes read and write back the same stay as they are.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/paradox/header_offsets.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

using paradox::FieldType;
using paradox::MakeField;
using paradox::Value;

// Each record's memo by its key, as the table reads.
std::map<std::string, Value> NotesOf(const fs::path& db) {
  std::map<std::string, Value> notes;
  paradox::TableReader reader;
  EXPECT_EQ(reader.Open(db), DBIERR_NONE) << db;
  std::vector<Value> values;
  EXPECT_EQ(reader.ForEachRecord([&](const paradox::RecordView& r) {
              EXPECT_EQ(reader.DecodeRecord(r.data, values), DBIERR_NONE);
              notes[values[0].as_bytes()] = values[3];
              return true;
            }),
            DBIERR_NONE);
  return notes;
}

std::vector<ResultRow> RowsNaming(const std::vector<ResultRow>& rows, const std::string& words) {
  std::vector<ResultRow> out;
  for (const ResultRow& r : rows) {
    if (r.what.find(words) != std::string::npos) out.push_back(r);
  }
  return out;
}

struct BlobCase {
  const char* name;
  std::function<void(const fs::path& db)> damage;
  std::vector<std::string> unreadable;  // keys whose memo cannot be read
};

class RebuildBlobTest : public TableUtilityTest, public ::testing::WithParamInterface<BlobCase> {};

TEST_P(RebuildBlobTest, KeepsTheRecordsAndBlanksTheBlobsItCannotRead) {
  const BlobCase& c = GetParam();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  const std::map<std::string, Value> before = NotesOf(db);
  c.damage(db);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  const std::map<std::string, Value> after = NotesOf(db);
  ASSERT_EQ(after.size(), before.size());
  const std::set<std::string> unreadable(c.unreadable.begin(), c.unreadable.end());
  for (const auto& [key, note] : before) {
    ASSERT_TRUE(after.count(key)) << key;
    if (unreadable.count(key)) {
      EXPECT_TRUE(after.at(key).is_null()) << key;
    } else {
      EXPECT_EQ(after.at(key), note) << key;
    }
  }
  // The same records as they were, and one row for each, naming the field.
  const std::vector<std::string> problems = KeysOf(Result("PROBLEM.DB"));
  EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()), unreadable);
  EXPECT_EQ(problems.size(), unreadable.size());
  EXPECT_EQ(RowsNaming(ReadResultTable(Result("Rebuild.DB")), "no campo Nota").size(),
            unreadable.size());
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

std::vector<std::string> EveryThirdKey() {
  std::vector<std::string> keys;
  for (int i = 0; i < kRecords; i += 3) keys.push_back(KeyOf(i));
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, RebuildBlobTest,
    ::testing::Values(
        BlobCase{"mb_missing",
                 [](const fs::path& db) { fs::remove(*paradox::FindCompanion(db, "MB")); },
                 EveryThirdKey()},
        BlobCase{"reference_past_the_mb",
                 [](const fs::path& db) {
                   Edit(db, [](auto& b) {  // record 0's long memo now lies 1 MB in
                     const std::size_t ref = RecordAt(b, 1, 0) + kMemoOffset + 10;
                     b[ref + 1] = 0x00;
                     b[ref + 2] = 0x10;
                     b[ref + 3] = 0x00;
                   });
                 },
                 {KeyOf(0)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that cannot be read cannot be placed: that record alone leaves the table.
TEST_F(TableUtilityTest, ARecordWhoseKeyCannotBeReadIsSetAside) {
  const fs::path db = dataDir_ / "DIAS.DB";
  paradox::TableSpec spec;
  spec.level = 5;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Dia", FieldType::Date), MakeField("Qtd", FieldType::Long)};
  std::vector<paradox::testing::Record> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({Value::Int(730000 + i), Value::Int(i)});
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, rows), DBIERR_NONE);
  Edit(db, [](auto& b) {
    const std::size_t at = paradox::LoadU16(b.data() + paradox::hdr::kHeaderSize) + 6 + 7 * 8;
    std::fill_n(b.begin() + at, 4, 0xFF);  // record 8's date: past 9999
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  std::vector<paradox::testing::Record> kept, problems;
  ASSERT_EQ(paradox::testing::ReadRecords(db, kept), DBIERR_NONE);
  ASSERT_EQ(paradox::testing::ReadRecords(Result("PROBLEM.DB"), problems), DBIERR_NONE);
  EXPECT_EQ(kept.size(), 39u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0][1], Value::Int(7));
  const std::vector<ResultRow> named = RowsNaming(ReadResultTable(Result("Rebuild.DB")), "campo Dia");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_NE(named[0].what.find("chave"), std::string::npos) << named[0].what;
  EXPECT_EQ(named[0].record, 8);
}

// Days and timestamps before year 1 read and write back to the same bytes: they are kept as
// they are and nothing is set aside. A BCD without its flag bit and without digits is blank.
TEST_F(TableUtilityTest, ValuesThatReadBackTheSameAreKeptAsTheyAre) {
  const fs::path db = dataDir_ / "ANTIGO.DB";
  paradox::TableSpec spec;
  spec.level = 5;
  spec.blockSizeKB = 1;
  spec.fields = {MakeField("Dia", FieldType::Date), MakeField("Quando", FieldType::Timestamp),
                 MakeField("Valor", FieldType::Bcd, 2), MakeField("N", FieldType::Short)};
  std::vector<paradox::testing::Record> rows;
  for (int i = 0; i < 5; ++i) {
    rows.push_back({Value::Int(730000), Value::Double(6.3e13), Value::Bytes("1.50"), Value::Int(i)});
  }
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, rows), DBIERR_NONE);
  const std::size_t recordSize = 4 + 8 + 17 + 2;
  Edit(db, [&](auto& b) {
    std::uint8_t* r = b.data() + paradox::LoadU16(b.data() + paradox::hdr::kHeaderSize) + 6 +
                      2 * recordSize;
    paradox::EncodeSortableInt(-400000, 4, r);        // a day long before year 1
    paradox::EncodeSortableDouble(-8.64e9, r + 4);    // a timestamp before year 1
    std::fill_n(r + 12, 17, 0);
    r[12] = 0x02;                                     // no flag, no digits
  });
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  std::vector<paradox::testing::Record> before;
  ASSERT_EQ(paradox::testing::ReadRecords(db, before), DBIERR_NONE);
  EXPECT_TRUE(before[2][2].is_null());

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  std::vector<paradox::testing::Record> after;
  ASSERT_EQ(paradox::testing::ReadRecords(db, after), DBIERR_NONE);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after[2][0], Value::Int(-400000));
  EXPECT_EQ(after[2][1], Value::Double(-8.64e9));
  EXPECT_TRUE(KeysOf(Result("PROBLEM.DB")).empty());
  EXPECT_TRUE(ReadResultTable(Result("Rebuild.DB")).empty());
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

}  // namespace
}  // namespace engine::testing
