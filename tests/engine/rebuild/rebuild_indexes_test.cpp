// A rebuild never drops a sound secondary index it cannot write again: it writes it where its
// keys' order is certain (for a case-insensitive index, where their folding is too), and
// otherwise refuses with a message naming the index and the real reason, the table untouched.
#include <gtest/gtest.h>

#include <map>

#include "engine/paradox/header_offsets.h"
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/secondary_index.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

using paradox::FieldType;
using paradox::MakeField;
using paradox::Value;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

Files FilesOf(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

struct IndexCase {
  const char* name;
  const char* sortOrder;
  bool caseInsensitive;  // a named (.XG0) index; else the single-field .X02
  bool mixedCase;        // one name in small letters among the capitals
  DBIResult want;
  const char* words;     // of the refusal's row in "Rebuild.DB"
};

class RebuildIndexTest : public TableUtilityTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(RebuildIndexTest, WritesTheIndexOrRefusesSayingWhy) {
  const IndexCase& c = GetParam();
  const fs::path db = dataDir_ / "NOMES.DB";
  paradox::TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.sortOrderName = c.sortOrder;
  spec.fields = {MakeField("Codigo", FieldType::Alpha, 6), MakeField("Nome", FieldType::Alpha, 12)};
  std::vector<paradox::testing::Record> rows;
  for (int i = 0; i < 60; ++i) {
    rows.push_back({Value::Bytes(KeyOf(i)), Value::Bytes("CLIENTE " + std::to_string(97 - i))});
  }
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, rows), DBIERR_NONE);
  paradox::SecondaryIndexSpec index;
  index.fields = {1};
  index.descending = {false};
  index.composite = c.caseInsensitive;
  index.caseInsensitive = c.caseInsensitive;
  index.name = c.caseInsensitive ? "PorNome" : "Nome";
  const std::string suffix = c.caseInsensitive ? "0" : paradox::SingleFieldSuffix(1);
  std::string sortOrder;
  ASSERT_EQ(paradox::BuildSecondaryIndex(db, index, suffix, sortOrder), DBIERR_NONE);
  if (c.mixedCase) {
    // The index still holds the old spelling, as it would after an edit it missed.
    Edit(db, [](auto& b) {
      const std::size_t at = paradox::LoadU16(b.data() + paradox::hdr::kHeaderSize) + 6 + 6;
      std::memcpy(b.data() + at, "cliente", 7);
    });
  }
  const Files before = FilesOf(dataDir_);
  const fs::path x = dataDir_ / (std::string(c.caseInsensitive ? "NOMES.XG" : "NOMES.X") + suffix);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), c.want);
  if (c.want != DBIERR_NONE) {
    EXPECT_EQ(FilesOf(dataDir_), before);
    bool said = false;
    for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
      said |= r.file == x.filename().string() && r.what.find(index.name) != std::string::npos &&
              r.what.find(c.words) != std::string::npos;
    }
    EXPECT_TRUE(said) << c.words;
    return;
  }
  ASSERT_TRUE(fs::exists(x));
  paradox::TableHeader xh;
  ASSERT_EQ(paradox::ReadTableHeader(x, xh), DBIERR_NONE);
  EXPECT_EQ((xh.indexFlags & paradox::kIndexFlagCaseInsensitive) != 0, c.caseInsensitive);
  EXPECT_TRUE(ReadResultTable(Result("Rebuild.DB")).empty());
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, RebuildIndexTest,
    ::testing::Values(
        IndexCase{"case_insensitive_capitals_under_DBWINUS0", "DBWINUS0", true, false, DBIERR_NONE, ""},
        IndexCase{"single_field_capitals_under_ANSII850", "ANSII850", false, false, DBIERR_NONE, ""},
        IndexCase{"case_insensitive_mixed_case", "DBWINUS0", true, true, DBIERR_UNKNOWNCOLLATION,
                  "caixa das letras"},
        IndexCase{"single_field_mixed_case_under_ANSII850", "ANSII850", false, true,
                  DBIERR_UNKNOWNCOLLATION, "ANSII850"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::testing
