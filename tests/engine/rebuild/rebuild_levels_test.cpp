// A rebuild of a table of each level, keyed or not, with every field type its level has (blobs
// of every size among them): the rebuilt table holds the same values in the same order and
// verifies sound.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine::testing
