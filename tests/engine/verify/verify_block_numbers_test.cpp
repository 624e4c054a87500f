// Tables whose data blocks number past 32,767, up to the 65,535 a block number can name: the
// primary index names those blocks in all 16 bits of its words, and the verifier and the
// table's open read them so. 1 KB blocks of one record each keep the files at 32 to 64 MB.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/access/table.h"
#include "engine/paradox/index_entry.h"
#include "tests/engine/index_fixture.h"
#include "tests/engine/verify_fixture.h"

namespace engine::testing {
namespace {

// A long key and 1,014 bytes of text: 1,018 bytes, one record to a 1 KB block.
void MakeOneRecordPerBlockTable(const fs::path& db, std::uint32_t blocks) {
  using paradox::FieldType;
  using paradox::MakeField;
  paradox::TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Numero", FieldType::Long), MakeField("A", FieldType::Alpha, 255),
                 MakeField("B", FieldType::Alpha, 255), MakeField("C", FieldType::Alpha, 255),
                 MakeField("D", FieldType::Alpha, 249)};
  paradox::TableWriter writer;
  ASSERT_EQ(writer.Create(db, spec), DBIERR_NONE);
  std::vector<paradox::Value> row{paradox::Value::Int(0), paradox::Value::Bytes("texto"),
                                  {}, {}, {}};
  for (std::uint32_t i = 1; i <= blocks; ++i) {
    row[0] = paradox::Value::Int(i);
    ASSERT_EQ(writer.Append(row), DBIERR_NONE);
  }
  ASSERT_EQ(writer.Finish(), DBIERR_NONE);
  std::vector<std::uint8_t> head(0x10);
  std::ifstream(db, std::ios::binary).read(reinterpret_cast<char*>(head.data()), 0x10);
  ASSERT_EQ(paradox::LoadU16(head.data() + 0x0C), blocks);
}

// The level-1 entry of the .PX that points at data block `block`, found by its words; not the
// first entry of its index block, whose key the level above repeats.
std::size_t LeafEntryFor(const std::vector<std::uint8_t>& px, std::uint32_t block) {
  const unsigned headerSize = paradox::LoadU16(px.data() + 2);
  const unsigned blockSize = 1024u * px[5];
  const unsigned entrySize = paradox::LoadU16(px.data());
  const unsigned keyWidth = entrySize - paradox::kIndexEntryWords;
  const unsigned levels = px[0x20];
  for (std::size_t at = headerSize; at + blockSize <= px.size(); at += blockSize) {
    const int used = static_cast<std::int16_t>(paradox::LoadU16(px.data() + at + 4)) + int(entrySize);
    for (int e = 0; e * int(entrySize) < used; ++e) {
      const std::size_t entry = at + 6 + std::size_t(e) * entrySize;
      // Upper entries point at index blocks, numbered far below the data blocks sought.
      if (levels < 2 || paradox::DecodeIndexWord(px.data() + entry + keyWidth) != block) continue;
      EXPECT_NE(e, 0) << "block " << block << " leads its index block";
      return entry;
    }
  }
  ADD_FAILURE() << "no entry for block " << block;
  return 0;
}

class BlockNumbersTest : public TableUtilityTest,
                         public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(BlockNumbersTest, AFreshTableIsSoundAndADamagedEntryPastBlock32767IsFound) {
  const std::uint32_t blocks = GetParam();
  const fs::path db = dataDir_ / "GRANDE.DB";
  MakeOneRecordPerBlockTable(db, blocks);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  TTable table;
  table.SetTableName(db.string());
  EXPECT_EQ(StatusOf([&] { table.Open(); }), DBIERR_NONE);
  table.Close();
  if (blocks < 32768) return;

  // The key of the entry for a block past 32,767, changed.
  const std::uint32_t block = blocks == 32768 ? 32768 : 40000;
  const fs::path px = *paradox::FindCompanion(db, "PX");
  std::vector<std::uint8_t> bytes = ReadAll(px);
  const std::size_t entry = LeafEntryFor(bytes, block);
  ASSERT_NE(entry, 0u);
  bytes[entry + 3] ^= 0x01;
  WriteAll(px, bytes);
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  bool found = false;
  for (const ResultRow& r : ReadResultTable(Result("VERIFY.DB"))) {
    found = found || (r.what.find("ndice prim") != std::string::npos && r.block == block &&
                      r.file == "GRANDE.PX");
  }
  EXPECT_TRUE(found) << "no finding for block " << block;
  EXPECT_EQ(StatusOf([&] { table.Open(); }), DBIERR_INDEXOUTOFDATE);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockNumbersTest, ::testing::Values(32767u, 32768u, 65535u));

}  // namespace
}  // namespace engine::testing
