// Blocks a rebuild must read for what they hold, whatever the header says of them: a free
// list that names data blocks, data blocks swapped in the file, a header-size word changed by
// one byte. Every record comes back, and "Rebuild.DB" says what was read otherwise.
#include <gtest/gtest.h>

#include <functional>

#include "engine/paradox/header_offsets.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

namespace hdr = paradox::hdr;

struct BlockCase {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  const char* note;  // words of a row of "Rebuild.DB", or ""
};

class RebuildBlocksTest : public TableUtilityTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RebuildBlocksTest, EveryRecordTheBlocksHoldComesBack) {
  const BlockCase& c = GetParam();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  std::vector<std::string> all;
  for (int i = 0; i < kRecords; ++i) all.push_back(KeyOf(i));
  Edit(db, c.damage);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(db), all);
  EXPECT_TRUE(KeysOf(Result("PROBLEM.DB")).empty());
  bool said = !*c.note;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
    said |= *c.note && r.what.find(c.note) != std::string::npos && r.file == "CLIENTES.DB";
  }
  EXPECT_TRUE(said) << c.note;
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

void SwapBlocks(std::vector<std::uint8_t>& b, unsigned x, unsigned y) {
  std::swap_ranges(b.begin() + BlockAt(b, x), b.begin() + BlockAt(b, x) + 1024,
                   b.begin() + BlockAt(b, y));
}

void SetHeaderSize(std::vector<std::uint8_t>& b, std::uint16_t size) {
  paradox::StoreU16(b.data() + hdr::kHeaderSize, size);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RebuildBlocksTest,
    ::testing::Values(
        BlockCase{"free_list_at_the_first_data_block",
                  [](auto& b) { paradox::StoreU16(b.data() + hdr::kFirstFreeBlock, 1); }, ""},
        // The list runs from block 5 along the data blocks' own links to the chain's end.
        BlockCase{"free_list_into_the_chain",
                  [](auto& b) {
                    paradox::StoreU16(b.data() + hdr::kFirstFreeBlock, 5);
                    paradox::StoreU16(b.data() + BlockAt(b, 4), 0);  // the chain ends at 4
                  },
                  "lista de blocos livres"},
        BlockCase{"two_data_blocks_swapped", [](auto& b) { SwapBlocks(b, 2, 3); }, ""},
        BlockCase{"header_size_low_byte", [](auto& b) { SetHeaderSize(b, 0x0801); },
                  "primeiro bloco"},
        BlockCase{"header_size_high_byte_past_the_first_block",
                  [](auto& b) { SetHeaderSize(b, 0x0C00); }, "primeiro bloco"},
        BlockCase{"header_size_high_byte_into_the_padding",
                  [](auto& b) { SetHeaderSize(b, 0x0400); }, "primeiro bloco"}),
    [](const auto& info) { return std::string(info.param.name); });

// A header size that leaves no place for the blocks: the rebuild still carries over what it
// reads, and names how many records fewer than promised the new table has.
TEST_F(TableUtilityTest, AShortRebuildNamesTheDifference) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    SetHeaderSize(b, 0x0801);
    for (unsigned n = 1; n <= 8; ++n) b[BlockAt(b, n) + 2] = 0x77;  // no block is first now
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  bool said = false;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
    said |= r.what.find("contava 200") != std::string::npos;
  }
  EXPECT_TRUE(said);

  // A header that counts fewer records than the blocks hold: the difference is the blocks'.
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    paradox::StoreU32(b.data() + hdr::kNumRecords, 3);
    std::copy_n(b.begin() + RecordAt(b, 3, 1), 10, b.begin() + RecordAt(b, 3, 2));  // repeated
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  said = false;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
    said |= r.what.find("tem 199 registros") != std::string::npos &&
            r.what.find("contava 3 e os blocos guardavam 200") != std::string::npos;
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace engine::testing
