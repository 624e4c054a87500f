// The .X and .Y files the engine writes for a secondary index: their headers, the records'
// layout with the block of each table record, the order, and trees of more than one level.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header.h"
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/secondary_check.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"
#include "engine/paradox/value_codec.h"
#include "tests/engine/paradox/temp_dir.h"

namespace engine::paradox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Code (I, key when keyed), Name (A12), Qty (S), Note (M); `n` records with repeating names.
void MakeTable(const std::filesystem::path& db, bool keyed, int n, int blockKB = 1) {
  TableSpec spec;
  spec.blockSizeKB = blockKB;
  spec.keyFieldCount = keyed ? 1 : 0;
  // A memo of size 11 keeps one byte in the record, so the "x" notes below fit in the leader. The
  // record is 4 + 12 + 2 + 11 = 29 bytes, which puts (1024 - 6) / 29 = 35 of them in a 1 KB block.
  spec.fields = {MakeField("Code", FieldType::Long), MakeField("Name", FieldType::Alpha, 12),
                 MakeField("Qty", FieldType::Short), MakeField("Note", FieldType::Memo, 11)};
  TableWriter w;
  ASSERT_EQ(w.Create(db, spec), DBIERR_NONE);
  for (int i = 0; i < n; ++i) {
    // 100003 is prime, so the codes stay distinct for any i below it, as a keyed table needs, yet
    // they come out of key order: 12 * 7919 = 95028 is followed by 102947 % 100003 = 2944. A Name
    // and Qty pair comes back every 37 * 11 = 407 records.
    ASSERT_EQ(w.Append({Value::Int((i * 7919) % 100003), Value::Bytes("N" + std::to_string(i % 37)),
                        Value::Int(i % 11 - 5), Value::Bytes("x")}),
              DBIERR_NONE);
  }
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
}

// Field indexes are zero-based. An empty `descending` means every field ascends; otherwise it
// needs one flag per field.
SecondaryIndexSpec Spec(std::string name, std::vector<unsigned> fields, bool composite,
                        std::vector<bool> descending = {}) {
  SecondaryIndexSpec s;
  s.name = std::move(name);
  s.fields = std::move(fields);
  // Sized from s.fields because the parameter has already been moved from.
  s.descending = descending.empty() ? std::vector<bool>(s.fields.size(), false) : descending;
  s.composite = composite;
  return s;
}

struct Written {
  TableHeader x, y;
};

// Expects the table to be named T.DB, since the index paths are spelled "T." plus the extension:
// "X02" and "Y02" for a single field, "XG0" and "YG0" for a composite. The checks are EXPECT
// because gtest's ASSERT macros need a void function.
Written Build(const std::filesystem::path& db, const SecondaryIndexSpec& spec,
              const std::string& suffix) {
  std::string sortOrder;
  EXPECT_EQ(BuildSecondaryIndex(db, spec, suffix, sortOrder), DBIERR_NONE);
  Written w;
  const std::string x = (spec.composite ? "XG" : "X") + suffix;
  const std::string y = (spec.composite ? "YG" : "Y") + suffix;
  auto dir = db.parent_path();
  EXPECT_EQ(ReadTableHeader(dir / ("T." + x), w.x), DBIERR_NONE);
  EXPECT_EQ(ReadTableHeader(dir / ("T." + y), w.y), DBIERR_NONE);
  return w;
}

TEST(SecondaryFiles, HeadersOfEachKind) {
  struct Case {
    const char* label;
    bool keyed;
    SecondaryIndexSpec spec;
    const char* suffix;
    FileType xType, yType;
    std::vector<std::string> xFields;
    // The .X is keyed on all its fields but the last.
    std::uint16_t xKeyFields;
    // Indexed fields carry their one-based number in the table, with 0x8000 added when descending;
    // the fields after them carry their position in the .X. For Qty, Code descending: 3, 0x8001,
    // then 3 and 4 for the key's Code and "Blk Num".
    std::vector<std::uint16_t> numbers;
    std::uint8_t flags;
  };
  // Qty ascending, then Code descending. Codes are distinct, so no two records can break the
  // uniqueness.
  SecondaryIndexSpec unique = Spec("ByQty", {2, 0}, true, {false, true});
  unique.unique = true;
  SecondaryIndexSpec loose = Spec("Name", {1}, false);
  loose.maintained = false;
  const Case cases[] = {
      {"single field, keyed", true, Spec("Name", {1}, false), "02",
       FileType::SecondaryDataMaintained, FileType::SecondaryTree, {"Name", "Code", "Blk Num"}, 2,
       {2, 2, 3}, 0},
      {"named composite, keyed", true, Spec("ByNameQty", {1, 2}, true), "0",
       FileType::CompositeDataMaintained, FileType::CompositeTree,
       {"Name", "Qty", "Code", "Blk Num"}, 3, {2, 3, 3, 4}, 0},
      {"unique, one field descending", true, unique, "1", FileType::CompositeDataMaintained,
       FileType::CompositeTree, {"Qty", "Code", "Code", "Blk Num"}, 3, {3, 0x8001, 3, 4},
       kIndexFlagUnique | kIndexFlagDescending},
      {"non-maintained, unkeyed", false, loose, "02", FileType::SecondaryData,
       FileType::SecondaryTree, {"Name", "Tup No", "Blk Num", "Tup Offset"}, 3, {2, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // At 35 records a block, 80 records fill two blocks and start a third, so block numbers vary;
    // 37 records take two.
    MakeTable(dir / "T.DB", c.keyed, c.spec.unique ? 37 : 80);
    TableHeader table;
    ASSERT_EQ(ReadTableHeader(dir / "T.DB", table), DBIERR_NONE);
    Written w = Build(dir / "T.DB", c.spec, c.suffix);
    EXPECT_EQ(w.x.fileType, c.xType);
    EXPECT_EQ(w.y.fileType, c.yType);
    std::vector<std::string> names;
    for (const FieldDef& f : w.x.fields) names.push_back(f.name);
    EXPECT_EQ(names, c.xFields);
    EXPECT_EQ(w.x.primaryKeyFields, c.xKeyFields);
    EXPECT_EQ(w.x.fieldNumbers, c.numbers);
    EXPECT_EQ(w.x.indexFlags, c.flags);
    EXPECT_EQ(w.x.indexFieldNumber, c.spec.fields[0] + 1);
    // A single-field .X stores no name, yet the listing below must still report one. The
    // single-field cases are therefore named after their field, "Name".
    EXPECT_EQ(w.x.indexName, c.spec.composite ? c.spec.name : "");
    EXPECT_EQ(w.x.numRecords, table.numRecords);
    EXPECT_EQ(w.x.sortOrderName, table.sortOrderName);
    EXPECT_EQ(w.x.fileVersionID, table.fileVersionID);
    // Counters as Paradox mirrors them: the table's restructure counter in the .X, the .X's
    // change counter in the .Y.
    EXPECT_EQ(w.x.changeCount2, table.changeCount2);
    EXPECT_EQ(w.y.indexChangeCount, w.x.changeCount1);
    EXPECT_EQ(w.y.numFields, c.xKeyFields);

    // And what the listing makes of it.
    auto listed = ListSecondaryIndexes(dir / "T.DB", table);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].headerStatus, DBIERR_NONE);
    EXPECT_EQ(listed[0].spec.name, c.spec.name);
    EXPECT_EQ(listed[0].spec.fields, c.spec.fields);
    EXPECT_EQ(listed[0].spec.descending, c.spec.descending);
    EXPECT_EQ(listed[0].spec.unique, c.spec.unique);
    EXPECT_EQ(listed[0].spec.maintained, c.spec.maintained);
    EXPECT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_NONE);
  }
}

TEST(SecondaryFiles, RecordsPointAtTheirBlocksInIndexOrder) {
  TempDir dir;
  MakeTable(dir / "T.DB", true, 500);
  Build(dir / "T.DB", Spec("ByNameQty", {1, 2}, true, {false, true}), "0");

  // Where each key lives in the table.
  std::map<std::string, std::uint16_t> blockOfKey;
  TableReader table;
  ASSERT_EQ(table.Open(dir / "T.DB"), DBIERR_NONE);
  ASSERT_EQ(table.ForEachRecord([&](const RecordView& r) {
              // The key is the first four stored bytes, kept undecoded so that it can be matched
              // directly with the Code bytes in the .X.
              blockOfKey[std::string(reinterpret_cast<const char*>(r.data), 4)] = r.block;
              return true;
            }),
            DBIERR_NONE);

  TableReader x;
  // The .X has the layout of a table, so the ordinary reader walks it.
  ASSERT_EQ(x.Open(dir / "T.XG0"), DBIERR_NONE);
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_EQ(x.ForEachRecord([&](const RecordView& r) {
              records.emplace_back(r.data, r.data + x.header().recordSize);
              return true;
            }),
            DBIERR_NONE);
  ASSERT_EQ(records.size(), 500u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::uint8_t* r = records[i].data();
    // Name (12), Qty (2), Code (4), Blk Num (2).
    std::string code(reinterpret_cast<const char*>(r + 14), 4);
    EXPECT_EQ(DecodeSortableInt(r + 18, 2), blockOfKey.at(code)) << i;
    if (i == 0) continue;
    const std::uint8_t* p = records[i - 1].data();
    // Stored bytes are compared undecoded: the sortable encoding gives them the order of the
    // values.
    int byName = std::memcmp(p, r, 12);
    EXPECT_LE(byName, 0) << i;
    if (byName == 0) {
      // Equality is allowed: among 500 records, i = 0 and i = 407 share both N0 and Qty -5.
      EXPECT_GE(std::memcmp(p + 12, r + 12, 2), 0) << i;  // Qty descends
    }
  }
}

TEST(SecondaryFiles, TreesOfSeveralLevelsCheckAndDamageShows) {
  TempDir dir;
  // 20000 records at 35 a block take 572 data blocks, enough for the .Y to need a level above its
  // leaves.
  MakeTable(dir / "T.DB", true, 20000, 1);
  Written w = Build(dir / "T.DB", Spec("ByNameQty", {1, 2}, true), "0");
  EXPECT_GE(w.y.indexLevels, 2);
  TableHeader table;
  ASSERT_EQ(ReadTableHeader(dir / "T.DB", table), DBIERR_NONE);
  auto listed = ListSecondaryIndexes(dir / "T.DB", table);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_NONE);
  EXPECT_EQ(CheckPrimaryIndex(dir / "T.DB"), DBIERR_NONE);

  // An upper entry's count changed: the tree contradicts itself.
  std::vector<std::uint8_t> y = ReadAll(dir / "T.YG0");
  const unsigned headerSize = LoadU16(y.data() + 2);
  const unsigned entry = w.y.recordSize;
  std::vector<std::uint8_t> bad = y;
  // The root is in block 1, right after the file header; 6 skips that block's own header, and
  // entry - 3 counts back from the end of its first entry. Flipping a bit guarantees the byte
  // differs, whatever it held.
  bad[headerSize + 6 + entry - 3] ^= 0x01;  // the first root entry's count
  WriteAll(dir / "T.YG0", bad);
  EXPECT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_INDEXCORRUPT);
  WriteAll(dir / "T.YG0", y);
  // With the original bytes back the check passes again, which pins the failure on that one byte.
  EXPECT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_NONE);

  // The .PX written afresh is the one the table writer made.
  const auto px = ReadAll(dir / "T.PX");
  ASSERT_EQ(WritePrimaryIndex(dir / "T.DB"), DBIERR_NONE);
  EXPECT_EQ(ReadAll(dir / "T.PX"), px);
}

TEST(SecondaryFiles, SuffixesAndCompanionNames) {
  struct Case {
    unsigned field;
    const char* want;
  } cases[] = {{0, "01"}, {8, "09"}, {9, "0A"}, {15, "10"}, {254, "FF"}};
  for (const Case& c : cases) EXPECT_EQ(SingleFieldSuffix(c.field), c.want) << c.field;

  TempDir dir;
  MakeTable(dir / "t.db", true, 5);
  // The companion's extension follows the letter case of the table's own.
  EXPECT_EQ(CompanionPathFor(dir / "t.db", "XG0").filename(), "t.xg0");
  EXPECT_EQ(FreeCompositeSuffix(dir / "t.db"), "0");
  // Upper and lower case are mixed because a suffix counts as taken in either. The one-byte
  // contents show that the name alone decides. With 0 to 9 gone, the next suffix is "A".
  for (const char* s : {"xg0", "XG1", "xg2", "xg3", "xg4", "xg5", "xg6", "xg7", "xg8", "xg9"}) {
    WriteAll(dir / (std::string("t.") + s), {1});
  }
  EXPECT_EQ(FreeCompositeSuffix(dir / "t.db"), "A");
}

}  // namespace
}  // namespace engine::paradox
