// Validity checks of the .VAL file: the verifier reports the records that break them, the
// rebuild sets those records aside in the problem table; an out-of-date .VAL binds nothing.
#include <gtest/gtest.h>

#include "engine/paradox/val_file.h"
#include "engine/paradox/value_codec.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

struct Check {
  std::uint8_t field;
  bool required;
  std::optional<std::int64_t> min, max;  // for the 4-byte fields of the sample table
};

// A .VAL beside the table holding `checks`; `current` says whether it matches the table's
// restructure counter.
void WriteVal(const fs::path& db, const std::vector<Check>& checks, bool current = true,
              std::size_t cut = 0) {
  const std::vector<std::uint8_t> table = ReadAll(db);
  std::vector<std::uint8_t> val(0x35, 0);
  val[0] = current ? table[0x2E] : static_cast<std::uint8_t>(table[0x2E] + 1);
  val[1] = table[0x39];
  val[2] = static_cast<std::uint8_t>(checks.size());
  for (const Check& c : checks) {
    std::vector<std::uint8_t> r(0x1C, 0);
    r[0] = c.field;
    r[2] = c.required ? 1 : 0;
    if (c.min) r[0x0C] = 1;
    if (c.max) r[0x10] = 1;
    for (const auto& bound : {c.min, c.max}) {
      if (!bound) continue;
      std::uint8_t bytes[4];
      paradox::EncodeSortableInt(*bound, 4, bytes);
      r.insert(r.end(), bytes, bytes + 4);
    }
    val.insert(val.end(), r.begin(), r.end());
  }
  val.resize(val.size() - cut);
  WriteAll(db.parent_path() / (db.stem().string() + ".VAL"), val);
}

struct ValidityCase {
  const char* name;
  std::function<void(const fs::path& db)> prepare;
  int level;
  std::size_t problems;  // records the rebuild sets aside
};

class ValidityTest : public TableUtilityTest, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(ValidityTest, VerifiesAndSetsAsideWhatBreaksTheChecks) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  GetParam().prepare(db);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, GetParam().level);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(Result("PROBLEM.DB")).size(), GetParam().problems);
  EXPECT_EQ(KeysOf(db).size(), kRecords - GetParam().problems);
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, GetParam().level == 2 ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ValidityTest,
    ::testing::Values(
        // Qtd holds 0..199.
        ValidityCase{"minimum_and_maximum",
                     [](const fs::path& db) { WriteVal(db, {{1, false, 10, 150}}); }, 1, 59},
        ValidityCase{"required_date",
                     [](const fs::path& db) {
                       WriteVal(db, {{2, true, std::nullopt, std::nullopt}});
                       Edit(db, [](auto& b) {
                         for (unsigned r : {0u, 7u, 20u}) std::fill_n(b.begin() + RecordAt(b, 3, r) + kDateOffset, 4, 0);
                       });
                     },
                     1, 3},
        ValidityCase{"two_fields",
                     [](const fs::path& db) {
                       WriteVal(db, {{1, true, std::nullopt, 189}, {2, false, 730005, std::nullopt}});
                     },
                     1, 15},
        ValidityCase{"within_the_checks",
                     [](const fs::path& db) { WriteVal(db, {{1, true, 0, 199}}); }, 0, 0},
        ValidityCase{"out_of_date_val",
                     [](const fs::path& db) { WriteVal(db, {{1, false, 10, 150}}, false); }, 0, 0},
        // A minimum above its maximum: the .VAL is damaged, not the records, which stay; the
        // rebuilt table's .VAL no longer holds the check, and keeps the one after it.
        ValidityCase{"minimum_above_maximum",
                     [](const fs::path& db) { WriteVal(db, {{1, false, 150, 10}}); }, 1, 0},
        ValidityCase{"minimum_above_maximum_before_a_sound_check",
                     [](const fs::path& db) {
                       WriteVal(db, {{1, true, 150, 10}, {2, false, 730005, std::nullopt}});
                     },
                     1, 5},
        ValidityCase{"bound_that_is_no_date",
                     [](const fs::path& db) { WriteVal(db, {{2, false, 0x7FFFFFFF, std::nullopt}}); },
                     1, 0},
        ValidityCase{"damaged_val",
                     [](const fs::path& db) { WriteVal(db, {{1, false, 10, 150}}, true, 3); }, 2,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// A level-3 table (a key and a short number 0..199) with the older .VAL layout of level-3.0
// tables: 1 where the newer copies the version byte, and a word at 0x0D that is no offset into
// the file. One check on the number: 10 to 150.
TEST_F(TableUtilityTest, LevelThreeTablesReadTheOlderValLayout) {
  const fs::path db = dataDir_ / "ANTIGA.DB";
  paradox::TableSpec spec;
  spec.level = 3;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {paradox::MakeField("Codigo", paradox::FieldType::Alpha, 10),
                 paradox::MakeField("Qtd", paradox::FieldType::Short)};
  {
    paradox::TableWriter writer;
    ASSERT_EQ(writer.Create(db, spec), DBIERR_NONE);
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_EQ(writer.Append({paradox::Value::Bytes(KeyOf(i)), paradox::Value::Int(i)}),
                DBIERR_NONE);
    }
    ASSERT_EQ(writer.Finish(), DBIERR_NONE);
  }
  std::vector<std::uint8_t> val(0x35, 0);
  val[0] = ReadAll(db)[0x2E];
  val[1] = 1;
  val[2] = 1;
  paradox::StoreU32(val.data() + 0x0D, 0x2AFC6A05);
  std::vector<std::uint8_t> check(0x1C, 0);
  check[0] = 1;
  check[0x0C] = 1;
  check[0x10] = 1;
  for (std::int64_t bound : {10, 150}) {
    std::uint8_t bytes[2];
    paradox::EncodeSortableInt(bound, 2, bytes);
    check.insert(check.end(), bytes, bytes + 2);
  }
  val.insert(val.end(), check.begin(), check.end());
  val.resize(463, 0);
  WriteAll(dataDir_ / "ANTIGA.VAL", val);

  CURProps props;
  ASSERT_EQ(TUFillCURProps(session_, db.c_str(), &props), DBIERR_NONE);
  EXPECT_EQ(+props.iValChecks, 1);
  EXPECT_EQ(+props.iRefIntChecks, 0);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(Result("PROBLEM.DB")).size(), 10u + 49u);
  EXPECT_EQ(KeysOf(db).size(), 141u);
}

// A .VAL that truly cannot be read (its integrity section past its end, its check records cut)
// stops neither the properties nor the rebuild, which says in its result table that no checks
// were applied.
TEST_F(TableUtilityTest, AnUnreadableValStopsNeitherThePropertiesNorTheRebuild) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  WriteVal(db, {{1, false, 10, 150}}, true, 3);
  Edit(dataDir_ / "CLIENTES.VAL", [](auto& v) { paradox::StoreU32(v.data() + 0x0D, 0x7FFF0000); });
  CURProps props;
  ASSERT_EQ(TUFillCURProps(session_, db.c_str(), &props), DBIERR_NONE);
  EXPECT_EQ(+props.iFields, 4);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(db).size(), static_cast<std::size_t>(kRecords));
  bool said = false;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
    said = said || r.what.find(".VAL") != std::string::npos;
  }
  EXPECT_TRUE(said);
}

// The rebuilt .VAL keeps of an impossible check what can hold (its required flag), and the
// checks after it whole.
TEST_F(TableUtilityTest, TheRebuiltValKeepsWhatCanHold) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  WriteVal(db, {{1, true, 150, 10}, {2, false, 730005, std::nullopt}});
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  paradox::TableHeader h;
  ASSERT_EQ(paradox::ReadTableHeader(db, h), DBIERR_NONE);
  std::vector<paradox::ValidityCheck> checks;
  ASSERT_EQ(paradox::ReadValidityChecks(db, h, checks), DBIERR_NONE);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_TRUE(checks[0].required);
  EXPECT_FALSE(checks[0].minimum || checks[0].maximum);
  ASSERT_TRUE(checks[1].minimum);
  EXPECT_EQ(paradox::DecodeSortableInt(reinterpret_cast<const std::uint8_t*>(checks[1].minimum->data()), 4),
            730005);
  EXPECT_FALSE(checks[1].maximum);
}

TEST_F(TableUtilityTest, TheDescriptorHoldsTheChecks) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 10);
  WriteVal(db, {{1, true, 10, 150}, {2, false, std::nullopt, std::nullopt}});
  std::uint16_t c[7];
  ASSERT_EQ(TUGetCRTblDescCount(session_, db.c_str(), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]),
            DBIERR_NONE);
  ASSERT_EQ(c[3], 2);
  std::vector<FLDDesc> fields(c[0]);
  std::vector<IDXDesc> indexes(c[1]);
  std::vector<VCHKDesc> checks(c[3]);
  CRTblDesc desc{};
  desc.iFldCount = c[0];
  desc.pfldDesc = fields.data();
  desc.iIdxCount = c[1];
  desc.pidxDesc = indexes.data();
  desc.iValChkCount = c[3];
  desc.pvchkDesc = checks.data();
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc, db.c_str(), 0), DBIERR_NONE);
  EXPECT_EQ(+checks[0].iFldNum, 2);
  EXPECT_EQ(+checks[0].bRequired, 1);
  EXPECT_EQ(+checks[0].bHasMinVal, 1);
  EXPECT_EQ(paradox::DecodeSortableInt(checks[0].aMinVal, 4), 10);
  EXPECT_EQ(paradox::DecodeSortableInt(checks[0].aMaxVal, 4), 150);
  EXPECT_EQ(+checks[1].iFldNum, 3);
  EXPECT_EQ(+checks[1].bRequired, 0);
  EXPECT_EQ(+checks[1].bHasMaxVal, 0);
}

}  // namespace
}  // namespace engine::testing
