// Tables written by our writer read back record by record, for every level, block size and
// field type, keyed and not; and what they hold on disk has the counts, links and index
// shape other Paradox software expects.
#include <gtest/gtest.h>

#include <tuple>

#include "engine/paradox/header.h"
#include "temp_dir.h"
#include "table_fixtures.h"

namespace engine::paradox {
namespace {

using testing::AllFieldsForLevel;
using testing::ReadAll;
using testing::Record;
using testing::TempDir;

// The data chain and header counts of a written .DB; the data blocks as (first key, number,
// count) for the index check.
std::vector<testing::TreeEntry> ExpectWellFormedData(const std::filesystem::path& db,
                                                     const TableSpec& spec, std::size_t count,
                                                     unsigned keyWidth) {
  auto raw = ReadAll(db);
  TableHeader h;
  EXPECT_EQ(ParseHeader(raw.data(), raw.size(), raw.size(), h), DBIERR_NONE);
  const unsigned cap = h.blockCapacity();
  const std::size_t blocks = (count + cap - 1) / cap;
  EXPECT_EQ(h.fileVersionID, VersionForLevel(spec.level));
  EXPECT_EQ(h.tableLevel(), spec.level);
  EXPECT_EQ(h.blockSizeCode, spec.blockSizeKB);
  EXPECT_EQ(h.fileType, spec.keyFieldCount ? FileType::KeyedTable : FileType::UnkeyedTable);
  EXPECT_EQ(h.primaryKeyFields, spec.keyFieldCount);
  EXPECT_EQ(h.numRecords, count);
  EXPECT_EQ(h.fileBlocks, blocks);
  EXPECT_EQ(h.usedBlocks, blocks);
  EXPECT_EQ(h.maxBlocks, blocks);
  EXPECT_EQ(h.firstBlock, blocks ? 1 : 0);
  EXPECT_EQ(h.lastBlock, blocks);
  EXPECT_EQ(raw.size(), h.headerSize + blocks * h.blockSize());
  EXPECT_EQ(h.headerSize % 0x800, 0);
  EXPECT_LE(h.realHeaderSize, h.headerSize);
  EXPECT_EQ(LoadU16(raw.data() + 0x3E), 0x0F1F);
  EXPECT_EQ(h.changeCount1, 2);
  EXPECT_FALSE(h.encrypted());
  EXPECT_EQ(h.numFields, spec.fields.size());
  for (std::size_t i = 0; i < spec.fields.size(); ++i) EXPECT_EQ(h.fields[i], spec.fields[i]);
  if (spec.level >= 4) {
    EXPECT_EQ(raw[0x56], 0x20);
    EXPECT_EQ(raw[0x6C], 1);
    EXPECT_EQ(raw[0x6D], 1);
    EXPECT_EQ(LoadU32(raw.data() + 0x25), kLevel4EncryptionMarker);
    EXPECT_EQ(h.fileVerID2, 0x0100 + h.fileVersionID);
    EXPECT_EQ(h.codePage, spec.codePage);
    EXPECT_EQ(h.sortOrderName, spec.sortOrderName);
    EXPECT_EQ(h.hiFieldID, spec.fields.size() + 1);
    for (std::size_t i = 0; i < h.fieldNumbers.size(); ++i) EXPECT_EQ(h.fieldNumbers[i], i + 1);
  } else {
    EXPECT_EQ(raw[0x56], 0);
    EXPECT_EQ(h.sortOrderName, spec.sortOrderName);
  }
  // Blocks 1..n in order, each full but the last.
  std::vector<testing::TreeEntry> dataBlocks;
  TableReader r;
  EXPECT_EQ(r.Open(db), DBIERR_NONE);
  std::uint16_t expected = 1;
  EXPECT_EQ(r.ForEachBlock([&](const BlockView& b) {
    EXPECT_EQ(b.number, expected);
    EXPECT_EQ(b.prev, expected - 1);
    EXPECT_EQ(b.next, expected < blocks ? expected + 1 : 0);
    EXPECT_EQ(b.recordCount, expected < blocks ? cap : count - (blocks - 1) * cap);
    dataBlocks.push_back(testing::TreeEntry{
        std::string(reinterpret_cast<const char*>(b.records), keyWidth), b.number,
        std::uint16_t(b.recordCount)});
    ++expected;
    return true;
  }), DBIERR_NONE);
  return dataBlocks;
}

// The .PX: root in block 1, one chain in block-number order, level-1 entries equal to the
// data blocks, each upper entry the first key and sum of its child, blocks one short of full.
void ExpectWellFormedIndex(const std::filesystem::path& px, const std::filesystem::path& db,
                           const std::vector<testing::TreeEntry>& dataBlocks, unsigned keyWidth,
                           int expectedLevels) {
  auto dbRaw = ReadAll(db);
  auto t = testing::ReadTree(px, keyWidth);
  const TableHeader& h = t.header;
  EXPECT_EQ(h.fileType, FileType::PrimaryIndex);
  EXPECT_EQ(h.recordSize, keyWidth + 6);
  EXPECT_EQ(h.indexChangeCount, dbRaw[0x2D]);
  EXPECT_EQ(h.changeCount1, 0);
  EXPECT_EQ(h.changeCount2, 0);
  EXPECT_EQ(h.fileVersionID, dbRaw[0x39]);
  EXPECT_EQ(h.sortOrderCode, dbRaw[0x29]);
  EXPECT_EQ(h.indexRoot, 1);
  EXPECT_EQ(h.indexLevels, expectedLevels);
  EXPECT_EQ(LoadU16(ReadAll(px).data() + 0x3E), 0);
  for (std::size_t i = 0; i < t.chain.size(); ++i) EXPECT_EQ(t.chain[i], i + 1);
  if (dataBlocks.empty()) {
    EXPECT_EQ(h.fileBlocks, 0);
    EXPECT_EQ(h.numRecords, 0u);
    return;
  }
  const unsigned perBlock = h.blockCapacity() - 1;
  std::size_t entries = 0;
  for (const auto& [n, e] : t.blocks) entries += e.size();
  EXPECT_EQ(h.numRecords, entries);

  std::vector<testing::TreeEntry> leaves;
  // Returns the count under `block`.
  std::function<unsigned(std::uint16_t, int)> visit = [&](std::uint16_t block, int level) {
    const auto& entries = t.blocks.at(block);
    EXPECT_LE(entries.size(), perBlock);
    unsigned sum = 0;
    for (const auto& e : entries) {
      if (level == 1) {
        leaves.push_back(e);
        sum += e.count;
      } else {
        EXPECT_EQ(e.key, t.blocks.at(e.block).front().key);
        unsigned below = visit(e.block, level - 1);
        EXPECT_EQ(e.count, std::uint16_t(below));
        sum += below;
      }
    }
    return sum;
  };
  visit(1, h.indexLevels);
  ASSERT_EQ(leaves.size(), dataBlocks.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    EXPECT_EQ(leaves[i].key, dataBlocks[i].key) << i;
    EXPECT_EQ(leaves[i].block, dataBlocks[i].block);
    EXPECT_EQ(leaves[i].count, dataBlocks[i].count);
  }
}

using Params = std::tuple<int, unsigned, bool>;  // level, block size KB, keyed

class RoundTrip : public ::testing::TestWithParam<Params> {};

TEST_P(RoundTrip, EveryFieldTypeReadsBackAndTheFilesAreWellFormed) {
  const auto [level, blockKB, keyed] = GetParam();
  TempDir dir;
  TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = blockKB;
  spec.fields = AllFieldsForLevel(level);
  spec.keyFieldCount = keyed ? 1 : 0;
  spec.codePage = 850;
  unsigned recordSize = 0;
  for (const auto& f : spec.fields) recordSize += FieldWidth(f.type, f.size);
  const unsigned cap = (blockKB * 1024 - 6) / recordSize;
  const std::size_t n = 2 * cap + cap / 2 + 1;  // three blocks, the last part full
  auto records = testing::SampleRecords(spec.fields, n, keyed);
  const auto db = dir / "TABELA.DB";
  ASSERT_EQ(testing::WriteTable(db, spec, records), DBIERR_NONE);

  // Expected order: by key when keyed, "+" numbers given in order of appending.
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (std::size_t f = 0; f < spec.fields.size(); ++f) {
      Value& v = records[i][f];
      if (spec.fields[f].type == FieldType::AutoInc) v = Value::Int(std::int64_t(i) + 1);
      v = testing::Stored(spec.fields[f], v);
    }
  }
  if (keyed) {
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a[0].as_int() < b[0].as_int(); });
  }
  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(db, back), DBIERR_NONE);
  ASSERT_EQ(back.size(), records.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    for (std::size_t f = 0; f < spec.fields.size(); ++f) {
      ASSERT_EQ(back[i][f], records[i][f]) << "record " << i << " field " << spec.fields[f].name;
    }
  }

  TableHeader h;
  ASSERT_EQ(ReadTableHeader(db, h), DBIERR_NONE);
  if (level >= 5) {
    EXPECT_EQ(h.autoIncrement, n);
  }
  const unsigned keyWidth = keyed ? FieldWidth(spec.fields[0].type, spec.fields[0].size) : 0;
  auto dataBlocks = ExpectWellFormedData(db, spec, n, keyWidth);
  auto px = FindCompanion(db, "PX");
  EXPECT_EQ(px.has_value(), keyed);
  if (keyed) ExpectWellFormedIndex(*px, db, dataBlocks, keyWidth, 1);
  auto mb = FindCompanion(db, "MB");
  EXPECT_EQ(mb.has_value(), level >= 4);
  if (mb) {
    EXPECT_EQ(std::filesystem::file_size(*mb) % 4096, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(LevelsBlockSizesKeys, RoundTrip,
                         ::testing::Combine(::testing::Values(3, 4, 5, 7),
                                            ::testing::Values(1u, 2u, 3u, 4u, 8u, 16u, 32u),
                                            ::testing::Bool()));

TEST(RoundTripShapes, EmptyTablesKeyedAndNot) {
  TempDir dir;
  for (bool keyed : {false, true}) {
    TableSpec spec;
    spec.fields = AllFieldsForLevel(7);
    spec.keyFieldCount = keyed ? 1 : 0;
    const auto db = dir / (keyed ? "KEYED.DB" : "PLAIN.DB");
    ASSERT_EQ(testing::WriteTable(db, spec, {}), DBIERR_NONE);
    std::vector<Record> back;
    EXPECT_EQ(testing::ReadRecords(db, back), DBIERR_NONE);
    EXPECT_TRUE(back.empty());
    ExpectWellFormedData(db, spec, 0, 4);
    if (keyed) {
      auto px = FindCompanion(db, "PX");
      ASSERT_TRUE(px);
      EXPECT_EQ(std::filesystem::file_size(*px), 0x800u);
      ExpectWellFormedIndex(*px, db, {}, 4, 0);
    }
  }
}

// Enough data blocks for index trees of two, three and four levels.
TEST(RoundTripShapes, IndexTreesOfSeveralLevels) {
  struct Case {
    FieldDef key;
    unsigned blockKB;
    std::size_t records;
    int levels;
  };
  const std::vector<Case> cases = {
      // 2 KB index blocks of 10-byte entries: 203 a block; 12 records a 1 KB data block.
      {MakeField("K", FieldType::Long), 1, 12 * 204 + 5, 2},
      // 261-byte entries: 6 a block, 3 records a 1 KB data block.
      {MakeField("K", FieldType::Alpha, 255), 1, 3 * 37, 3},
      {MakeField("K", FieldType::Alpha, 255), 1, 3 * 217, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    TempDir dir;
    TableSpec spec;
    spec.blockSizeKB = c.blockKB;
    spec.fields = {c.key, MakeField("Pad", FieldType::Alpha, 80)};
    spec.keyFieldCount = 1;
    std::vector<Record> records;
    for (std::size_t i = 0; i < c.records; ++i) {
      std::int64_t k = testing::ShuffledKey(i, c.records);
      char key[24];
      std::snprintf(key, sizeof key, "K%08lld", static_cast<long long>(k));
      records.push_back({c.key.type == FieldType::Long ? Value::Int(k) : Value::Bytes(key),
                         Value::Bytes("x")});
    }
    const auto db = dir / "ARVORE.DB";
    ASSERT_EQ(testing::WriteTable(db, spec, records), DBIERR_NONE);
    const unsigned kw = FieldWidth(c.key.type, c.key.size);
    auto blocks = ExpectWellFormedData(db, spec, c.records, kw);
    ExpectWellFormedIndex(*FindCompanion(db, "PX"), db, blocks, kw, c.levels);
    std::vector<Record> back;
    ASSERT_EQ(testing::ReadRecords(db, back), DBIERR_NONE);
    ASSERT_EQ(back.size(), c.records);
    for (std::size_t i = 1; i < back.size(); ++i) {
      const Value& a = back[i - 1][0];
      const Value& b = back[i][0];
      if (a.kind() == Value::Kind::Int) {
        EXPECT_LT(a.as_int(), b.as_int());
      } else {
        EXPECT_LT(a.as_bytes(), b.as_bytes());
      }
    }
  }
}

// Where each blob goes in the .MB: in the leader, a slot of a shared block, a block of its own.
TEST(RoundTripShapes, BlobPlacementInTheMbFile) {
  TempDir dir;
  TableSpec spec;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Memo", FieldType::Memo, 15),
                 MakeField("Foto", FieldType::Graphic, 10)};
  const std::vector<std::size_t> sizes = {5, 6, 2048, 2049, 10000, 16, 17};
  std::vector<Record> records;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    records.push_back({Value::Int(std::int64_t(i)), Value::Bytes(testing::Pattern(sizes[i], i)),
                       Value::Bytes(testing::Pattern(sizes[i], i + 50))});
  }
  const auto db = dir / "BLOBS.DB";
  ASSERT_EQ(testing::WriteTable(db, spec, records), DBIERR_NONE);
  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(db, back), DBIERR_NONE);
  ASSERT_EQ(back, records);

  TableReader r;
  ASSERT_EQ(r.Open(db), DBIERR_NONE);
  auto mb = ReadAll(*FindCompanion(db, "MB"));
  ASSERT_GE(mb.size(), 4096u);
  EXPECT_EQ(mb[0], 0);
  EXPECT_EQ(LoadU16(mb.data() + 1), 1);
  EXPECT_EQ(LoadU16(mb.data() + 0x11), 64);
  EXPECT_EQ(LoadU16(mb.data() + 0x13), 2048);
  std::size_t i = 0;
  r.ForEachRecord([&](const RecordView& rec) {
    BlobRef memo = DecodeBlobRef(spec.fields[1], rec.data + r.fieldOffsets()[1]);
    EXPECT_EQ(memo.length, sizes[i]);
    if (sizes[i] <= 5) {
      EXPECT_TRUE(memo.in_leader());
    } else if (sizes[i] <= 2048) {
      EXPECT_NE(memo.index, 0xFF);
      EXPECT_EQ(mb.at(memo.offset), 3);
    } else {
      EXPECT_EQ(memo.index, 0xFF);
      EXPECT_EQ(mb.at(memo.offset), 2);
      EXPECT_EQ(LoadU32(mb.data() + memo.offset + 3), sizes[i]);
    }
    // A graphic's .MB copy carries its 8-byte prefix, counted in the stored length.
    BlobRef foto = DecodeBlobRef(spec.fields[2], rec.data + r.fieldOffsets()[2]);
    EXPECT_FALSE(foto.in_leader());
    EXPECT_EQ(foto.length, sizes[i] + 8);
    ++i;
    return true;
  });
  EXPECT_EQ(i, sizes.size());
}

TEST(RoundTripShapes, NamesInTheTablesCodePage) {
  struct Case {
    std::uint16_t codePage;
    const char* oAcute;
    const char* cCedilla;
  };
  TempDir dir;
  for (const Case& c : {Case{437, "\xA2", "\x87"}, Case{850, "\xA2", "\x87"},
                        Case{1252, "\xF3", "\xE7"}}) {
    TableSpec spec;
    spec.codePage = c.codePage;
    spec.fields = {MakeField("Código", FieldType::Long), MakeField("Preço", FieldType::Money)};
    const std::string table = "AÇUCAR" + std::to_string(c.codePage) + ".DB";
    const auto db = dir / table;
    ASSERT_EQ(testing::WriteTable(db, spec, {}), DBIERR_NONE);
    TableHeader h;
    ASSERT_EQ(ReadTableHeader(db, h), DBIERR_NONE);
    EXPECT_EQ(h.fields[0].name, "Código");
    EXPECT_EQ(h.fields[1].name, "Preço");
    EXPECT_EQ(h.tableName, table);
    // In the file: one byte per accented letter, as the code page has it.
    auto raw = ReadAll(db);
    const std::string bytes(raw.begin(), raw.end());
    EXPECT_NE(bytes.find(std::string("C") + c.oAcute + "digo"), std::string::npos);
    EXPECT_NE(bytes.find(std::string("Pre") + c.cCedilla + "o"), std::string::npos);
  }
  // A name the code page cannot hold is refused.
  TableSpec greek;
  greek.codePage = 1252;
  greek.fields = {MakeField("Ωmega", FieldType::Long)};
  TableWriter w;
  EXPECT_EQ(w.Create(dir / "GREGO.DB", greek), DBIERR_INVALIDPARAM);
}

}  // namespace
}  // namespace engine::paradox

namespace engine::paradox {
namespace {

// One vector of values decoded into record after record, as a reader's caller keeps it:
// every record reads as it does into a fresh vector, whatever the one before left there
// (long text before short, text before blank, numbers before text).
TEST(RoundTripShapes, DecodingOverTheValuesOfTheRecordBefore) {
  TempDir dir;
  TableSpec spec;
  spec.fields = testing::AllFieldsForLevel(7);
  auto records = testing::SampleRecords(spec.fields, 60, false);
  // Blank every field of some records, so that values of every kind meet blanks and back.
  for (std::size_t i = 0; i < records.size(); i += 7) {
    for (Value& v : records[i]) v = Value::Null();
  }
  ASSERT_EQ(testing::WriteTable(dir / "T.DB", spec, records), DBIERR_NONE);
  std::vector<Record> fresh;
  ASSERT_EQ(testing::ReadRecords(dir / "T.DB", fresh), DBIERR_NONE);
  ASSERT_EQ(fresh.size(), records.size());

  TableReader reader;
  ASSERT_EQ(reader.Open(dir / "T.DB"), DBIERR_NONE);
  std::vector<Value> reused{Value::Bytes(std::string(300, 'x'))};  // a long text left over
  std::size_t i = 0;
  ASSERT_EQ(reader.ForEachRecord([&](const RecordView& rec) {
    EXPECT_EQ(reader.DecodeRecord(rec.data, reused), DBIERR_NONE);
    EXPECT_EQ(reused, fresh[i]) << "record " << i;
    ++i;
    return true;
  }), DBIERR_NONE);
  EXPECT_EQ(i, fresh.size());
}

}  // namespace
}  // namespace engine::paradox
