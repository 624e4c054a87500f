// Indexes of every kind the format has, added by TTable, read back by TIndexDefs, opened,
// dropped and added again; refusals; stale and damaged indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/access/index_defs.h"
#include "engine/dbi.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/secondary_build.h"
#include "engine/access/table.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/index_fixture.h"

namespace engine {
namespace {

using testing::FilesIn;
using testing::ItemsTable;
using testing::MakeItems;
using testing::ReadAll;
using testing::StatusOf;
using testing::TempFolder;
using testing::WriteAll;
using paradox::MakeField;
using paradox::TableSpec;
using paradox::Value;
using O = TIndexOption;

// One parameter of TableIndexTest: the table to make, the arguments for AddIndex and the expected
// report. Name and options appear twice because they can come back changed: NAME over the field
// Name is reported as Name, and an index on an unkeyed table gains ixNonMaintained.
struct IndexKind {
  const char* label;
  ItemsTable table;
  const char* name;
  const char* fields;
  TIndexOptions options;
  // The fields that descend when not all do. Day given with Qty;Day turns around Day alone, and
  // the index is still reported with ixDescending.
  const char* descFields;
  // What the table then reports, and the file that holds the index.
  const char* wantName;
  TIndexOptions wantOptions;
  const char* wantFile;
};

// In these cases an index over one field and named after it lives in a file with the field's
// number, X02 for Name and X05 for Qty. Composite indexes and those with a name of their own take
// the first free suffix of the other series, here XG0.
const IndexKind kKinds[] = {
    {"single field, level 7", {7, true}, "Name", "Name", {}, "", "Name", {}, "ITEMS.X02"},
    {"single field named after it in other case", {7, true}, "NAME", "Name", {}, "", "Name", {},
     "ITEMS.X02"},
    {"single field under another name", {7, true}, "ByDay", "Day", {}, "", "ByDay", {},
     "ITEMS.XG0"},
    {"composite", {7, true}, "ByNameCity", "Name;City", {}, "", "ByNameCity", {}, "ITEMS.XG0"},
    {"unique", {7, true}, "ByRef", "Ref", {O::ixUnique}, "", "ByRef", {O::ixUnique}, "ITEMS.XG0"},
    {"descending", {7, true}, "ByDayDesc", "Day;Qty", {O::ixDescending}, "", "ByDayDesc",
     {O::ixDescending}, "ITEMS.XG0"},
    {"one field descending", {7, true}, "ByQtyDay", "Qty;Day", {}, "Day", "ByQtyDay",
     {O::ixDescending}, "ITEMS.XG0"},
    {"case-insensitive over numbers", {7, true}, "ByQty", "Qty", {O::ixCaseInsensitive}, "",
     "ByQty", {O::ixCaseInsensitive}, "ITEMS.XG0"},
    {"non-maintained", {7, true}, "Price", "Price", {O::ixNonMaintained}, "", "Price",
     {O::ixNonMaintained}, "ITEMS.X06"},
    {"unkeyed table", {7, false}, "City", "City", {}, "", "City", {O::ixNonMaintained},
     "ITEMS.X03"},
    {"unkeyed composite", {5, false}, "ByCityName", "City;Name", {}, "", "ByCityName",
     {O::ixNonMaintained}, "ITEMS.XG0"},
    {"level 5 composite", {5, true}, "ByCityDay", "City;Day", {}, "", "ByCityDay", {},
     "ITEMS.XG0"},
    {"level 4 single field", {4, true}, "Qty", "Qty", {}, "", "Qty", {}, "ITEMS.X05"},
    {"level 4 composite", {4, true}, "ByPrice", "Price;Code", {}, "", "ByPrice", {},
     "ITEMS.XG0"},
    {"level 3 single field", {3, true}, "Name", "Name", {}, "", "Name", {}, "ITEMS.X02"},
    {"many records, two tree levels", {7, true, 6000}, "ByCityName", "City;Name", {}, "",
     "ByCityName", {}, "ITEMS.XG0"},
};

class TableIndexTest : public ::testing::TestWithParam<IndexKind> {
 protected:
  std::filesystem::path db() const { return tmp_.path() / "ITEMS.DB"; }
  void Name(TTable& t) const { t.SetTableName(db().string()); }
  // A member of the fixture, which gtest builds anew for each parameter, so one kind's files never
  // meet another's.
  TempFolder tmp_;
};

TEST_P(TableIndexTest, AddedIndexReadsBackOpensDropsAndComesBack) {
  const IndexKind& k = GetParam();
  MakeItems(db(), k.table);
  TTable t;
  Name(t);
  ASSERT_EQ(StatusOf([&] { t.AddIndex(k.name, k.fields, k.options, k.descFields); }),
            DBIERR_NONE);
  EXPECT_TRUE(std::filesystem::exists(tmp_.path() / k.wantFile));
  std::string tree = k.wantFile;
  // The tree has the index file's name with Y in place of X. The X is third from the end, so
  // ITEMS.XG0 gives ITEMS.YG0.
  tree[tree.size() - 3] = 'Y';
  EXPECT_TRUE(std::filesystem::exists(tmp_.path() / tree)) << tree;

  t.IndexDefs().Update();
  // The position of the added index: 1 in a keyed table, whose primary index is listed first, and
  // 0 in an unkeyed one, where it stands alone.
  const int secondary = k.table.keyed ? 1 : 0;
  ASSERT_EQ(t.IndexDefs().Count(), secondary + 1);
  if (k.table.keyed) {
    const TIndexDef& primary = t.IndexDefs()[0];
    EXPECT_EQ(primary.Name, "");
    EXPECT_EQ(primary.Fields, "Code");
    EXPECT_EQ(primary.Options, (TIndexOptions{O::ixPrimary, O::ixUnique}));
  }
  // A reference into the list, still read after the drop further down. Another Update before its
  // last use could leave it pointing at a definition that is gone.
  const TIndexDef& def = t.IndexDefs()[secondary];
  EXPECT_EQ(def.Name, k.wantName);
  EXPECT_EQ(def.Fields, k.fields);
  EXPECT_EQ(def.Expression, "");
  EXPECT_EQ(def.Options, k.wantOptions);

  for (bool exclusive : {false, true}) {
    t.SetExclusive(exclusive);
    t.SetIndexName(def.Name);
    EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE) << exclusive;
    EXPECT_TRUE(t.Active());
    t.Close();
  }

  // Dropped and added again from what the table reported, as a rebuild does.
  const std::vector<std::string> before = FilesIn(tmp_.path());
  ASSERT_EQ(StatusOf([&] { t.DeleteIndex(def.Name); }), DBIERR_NONE);
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / k.wantFile));
  // The index name set in the loop above is still in force, so this opening asks for the index
  // just dropped.
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NOSUCHINDEX);
  // The reported options go in, not those of the case. An index on an unkeyed table is now
  // requested with ixNonMaintained, which the first add did not mention, and must come out the
  // same.
  ASSERT_EQ(StatusOf([&] { t.AddIndex(def.Name, def.Fields, def.Options, k.descFields); }),
            DBIERR_NONE);
  EXPECT_EQ(FilesIn(tmp_.path()), before);
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableIndexTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                           // gtest takes letters, digits and underscores in a parameter's name and
                           // requires the names to differ. The label "level 4 composite" becomes
                           // level_4_composite, so two labels must not differ in punctuation
                           // alone.
                           std::string s = info.param.label;
                           for (char& c : s) {
                             // The cast is needed because isalnum is undefined for a negative char
                             // other than EOF.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return s;
                         });

// Makes no table itself; the tests write the ones they need into a folder that starts empty.
class TableIndexFolder : public ::testing::Test {
 protected:
  std::filesystem::path db() const { return tmp_.path() / "ITEMS.DB"; }
  std::filesystem::path file(const char* name) const { return tmp_.path() / name; }
  void Name(TTable& t) const { t.SetTableName(db().string()); }
  TempFolder tmp_;
};

TEST_F(TableIndexFolder, SeveralIndexesListInAStableOrder) {
  MakeItems(db(), {7, true});
  TTable t;
  Name(t);
  t.AddIndex("ByNameCity", "Name;City", {});
  t.AddIndex("Ref", "Ref", {});
  t.AddIndex("ByDay", "Day", {O::ixDescending});
  t.AddIndex("Name", "Name", {});
  t.IndexDefs().Update();
  std::vector<std::string> names;
  for (int i = 0; i < t.IndexDefs().Count(); ++i) names.push_back(t.IndexDefs()[i].Name);
  // The primary index, the single-field files by field number, the named ones by suffix.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Name", "Ref", "ByNameCity", "ByDay"}));
  // ByNameCity took G0 and ByDay G1, although Ref was added between them: an index stored under
  // its field number uses up no suffix.
  EXPECT_TRUE(std::filesystem::exists(file("ITEMS.XG1")));
  // Five definitions make 0 to 4 the valid positions, so 5 and -1 are the nearest ones outside,
  // and both must raise instead of reading past the list.
  EXPECT_THROW((void)t.IndexDefs()[5], EDatabaseError);
  EXPECT_THROW((void)t.IndexDefs()[-1], EDatabaseError);
}

TEST_F(TableIndexFolder, FieldsBeyondNineGetHexadecimalNumbers) {
  TableSpec spec;
  spec.keyFieldCount = 1;
  for (int i = 1; i <= 12; ++i) spec.fields.push_back(MakeField("F" + std::to_string(i), paradox::FieldType::Long));
  paradox::TableWriter w;
  ASSERT_EQ(w.Create(db(), spec), DBIERR_NONE);
  for (int r = 0; r < 5; ++r) {
    std::vector<Value> row;
    // The key field F1 runs 0, 100, 200, 300, 400, so the records are appended in key order and
    // without duplicates.
    for (int i = 0; i < 12; ++i) row.push_back(Value::Int(r * 100 + i));
    ASSERT_EQ(w.Append(row), DBIERR_NONE);
  }
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
  TTable t;
  Name(t);
  // Field 11 is 0B in two hexadecimal digits, hence ITEMS.X0B; in decimal the file would be
  // ITEMS.X11, the name that belongs to field 17.
  t.AddIndex("F11", "F11", {});
  EXPECT_TRUE(std::filesystem::exists(file("ITEMS.X0B")));
  EXPECT_TRUE(std::filesystem::exists(file("ITEMS.Y0B")));
  t.IndexDefs().Update();
  ASSERT_EQ(t.IndexDefs().Count(), 2);
  EXPECT_EQ(t.IndexDefs()[1].Fields, "F11");
}

TEST_F(TableIndexFolder, RefusedAddsRaiseTheirStatusAndWriteNothing) {
  MakeItems(db(), {7, true});
  {
    TTable t;
    Name(t);
    // The index that the name clashes below run into. Its component is gone before the first case
    // starts.
    t.AddIndex("ByNameCity", "Name;City", {});
  }
  ItemsTable level5{5, true};
  MakeItems(file("OLD5.DB"), level5);
  ItemsTable level3{3, true};
  MakeItems(file("OLD3.DB"), level3);
  ItemsTable unkeyed4{4, false};
  MakeItems(file("FLAT4.DB"), unkeyed4);
  ItemsTable dup{7, true};
  MakeItems(file("DUP.DB"), dup);

  // The refusals depend on the name, the fields, the options, the table's level or its records.
  // Names are compared without case or surrounding blanks, so bynamecity and " ByNameCity " both
  // clash. Level 5 refuses unique and descending indexes, and level 3 refuses a composite one.
  struct Case {
    const char* table;
    const char* name;
    const char* fields;
    TIndexOptions options;
    const char* descFields;
    DBIResult want;
  } cases[] = {
      {"ITEMS.DB", "", "Code", {O::ixPrimary, O::ixUnique}, "", DBIERR_INDEXEXISTS},
      {"ITEMS.DB", "", "Name", {O::ixPrimary}, "", DBIERR_INVALIDKEY},
      {"FLAT4.DB", "", "Code", {O::ixPrimary}, "", DBIERR_NOTSUPPORTED},
      {"ITEMS.DB", "ByX", "Name;Missing", {}, "", DBIERR_NOSUCHFIELD},
      {"ITEMS.DB", "ByX", "", {}, "", DBIERR_INVALIDPARAM},
      {"ITEMS.DB", "ByX", "Day", {}, "Qty", DBIERR_NOSUCHFIELD},
      {"ITEMS.DB", "bynamecity", "Day", {}, "", DBIERR_INDEXEXISTS},
      {"ITEMS.DB", "", "Day", {}, "", DBIERR_INVALIDPARAM},
      {"ITEMS.DB", " ByNameCity ", "Day", {}, "", DBIERR_INDEXEXISTS},
      {"ITEMS.DB", "ByExpr", "Day", {O::ixExpression}, "", DBIERR_INDEXOPTIONS},
      {"ITEMS.DB", "ByNote", "Note", {}, "", DBIERR_INVALIDKEY},
      {"ITEMS.DB", "ByName", "Name", {O::ixCaseInsensitive}, "", DBIERR_UNKNOWNCOLLATION},
      {"ITEMS.DB", "ByCity", "City", {O::ixUnique}, "", DBIERR_KEYVIOL},
      {"OLD5.DB", "ByRef", "Ref", {O::ixUnique}, "", DBIERR_INDEXOPTIONS},
      {"OLD5.DB", "ByDay", "Day", {O::ixDescending}, "", DBIERR_INDEXOPTIONS},
      {"OLD3.DB", "ByNameCity", "Name;City", {}, "", DBIERR_INDEXOPTIONS},
      {"MISSING.DB", "City", "City", {}, "", DBIERR_NOSUCHTABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.name + " (" + c.fields + ")");
    const std::vector<std::string> before = FilesIn(tmp_.path());
    TTable t;
    t.SetTableName(file(c.table).string());
    EXPECT_EQ(StatusOf([&] { t.AddIndex(c.name, c.fields, c.options, c.descFields); }), c.want);
    // Equal keys under a unique index can be found only by looking at the records, so this also
    // catches files left by an add that fails after its work has begun.
    EXPECT_EQ(FilesIn(tmp_.path()), before);
  }
}

TEST_F(TableIndexFolder, UnknownCollationNamesTheSortOrder) {
  // The last value says whether the text is limited to capital letters and digits. It is false
  // here and true for UPPER.DB below; that difference decides whether text can be indexed under
  // this sort order.
  MakeItems(db(), {7, true, 30, "ANSIINTL", false});
  TTable t;
  Name(t);
  std::string message;
  EXPECT_EQ(StatusOf([&] { t.AddIndex("ByName", "Name", {}); }, &message),
            DBIERR_UNKNOWNCOLLATION);
  EXPECT_NE(message.find("ANSIINTL"), std::string::npos) << message;
  // Numbers order the same under every sort order.
  EXPECT_EQ(StatusOf([&] { t.AddIndex("ByDay", "Day;Qty", {}); }), DBIERR_NONE);

  // Capital letters and digits alone are ordered by their bytes under this sort order.
  MakeItems(file("UPPER.DB"), {7, true, 30, "ANSIINTL", true});
  TTable u;
  u.SetTableName(file("UPPER.DB").string());
  EXPECT_EQ(StatusOf([&] { u.AddIndex("ByName", "Name;City", {}); }), DBIERR_NONE);
  u.SetIndexName("ByName");
  EXPECT_EQ(StatusOf([&] { u.Open(); }), DBIERR_NONE);
}

// Rewrites the sort order a table and its index files record, the name and the code alike.
void PatchSortOrder(const std::filesystem::path& p, const std::string& from, const std::string& to,
                    std::uint8_t code) {
  std::vector<std::uint8_t> b = ReadAll(p);
  b[0x29] = code;
  std::string text(b.begin(), b.end());
  // The terminating zero is part of the search, so a longer name that merely begins with the same
  // letters does not match.
  std::size_t at = text.find(from + '\0');
  // The name is overwritten in place, so both must have the same length, as ANSIINTL and DBWINWE0
  // do with eight letters: a shorter one would leave the old ending, a longer one would run into
  // the bytes after it. A match from 0x800 on is left alone.
  if (at != std::string::npos && at < 0x800) std::copy(to.begin(), to.end(), b.begin() + at);
  WriteAll(p, b);
}

TEST_F(TableIndexFolder, IndexUnderAnUncertainSortOrderIsCheckedAsASetAndNeverDropped) {
  MakeItems(db(), {7, true, 40, "ANSIINTL", true});
  TTable t;
  Name(t);
  t.AddIndex("ByName", "Name;City", {});
  t.AddIndex("Qty", "Qty", {});
  // The table now says DBWINWE0, a sort order whose collation the engine does not know.
  for (const char* f : {"ITEMS.DB", "ITEMS.PX", "ITEMS.XG0", "ITEMS.YG0", "ITEMS.X05", "ITEMS.Y05"}) {
    // The table and the files of both indexes are changed together, so they go on agreeing about
    // the sort order.
    PatchSortOrder(file(f), "ANSIINTL", "DBWINWE0", 64);
  }
  t.SetIndexName("ByName");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  t.Close();

  // Two .X records swapped: the order is not checked, the set still matches. The first
  // records of the first block stay, so the tree still matches too.
  std::vector<std::uint8_t> x = ReadAll(file("ITEMS.XG0"));
  // Both numbers are stored low byte first: the record size in bytes 0 and 1, the header size in
  // bytes 2 and 3. For example, the bytes 00 08 make 0x0800.
  const unsigned headerSize = x[2] | x[3] << 8, rs = x[0] | x[1] << 8;
  // Six bytes open a block before its records, so headerSize + 6 is record 0, a is record 1 and b
  // is record 2.
  const std::size_t a = headerSize + 6 + rs, b = a + rs;
  std::vector<std::uint8_t> swapped = x;
  std::swap_ranges(swapped.begin() + a, swapped.begin() + a + rs, swapped.begin() + b);
  // Swapping two equal records would change nothing, and the opening below would then prove
  // nothing.
  ASSERT_NE(swapped, x);
  WriteAll(file("ITEMS.XG0"), swapped);
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  t.Close();
  // A record changed: the sets differ.
  swapped[a] ^= 0x01;
  WriteAll(file("ITEMS.XG0"), swapped);
  EXPECT_NE(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  // The undamaged file goes back before the drop is tried, so the refusal can come from the sort
  // order and not from the changed record.
  WriteAll(file("ITEMS.XG0"), x);

  std::string message;
  // Text cannot be put in order again under an unknown collation, so a drop could not be followed
  // by a rebuild. It is refused while the index file still exists.
  EXPECT_EQ(StatusOf([&] { t.DeleteIndex("ByName"); }, &message), DBIERR_UNKNOWNCOLLATION);
  EXPECT_NE(message.find("DBWINWE0"), std::string::npos) << message;
  EXPECT_TRUE(std::filesystem::exists(file("ITEMS.XG0")));
  // An index over numbers can always be written again.
  EXPECT_EQ(StatusOf([&] { t.DeleteIndex("Qty"); }), DBIERR_NONE);
  EXPECT_EQ(StatusOf([&] { t.AddIndex("Qty", "Qty", {}); }), DBIERR_NONE);
}

TEST_F(TableIndexFolder, TheLevelRulesAreThoseRealFilesShow) {
  // Paradox wrote case-insensitive indexes on level-5 tables and indexes on level-4 tables
  // without a key: both are added, open and are dropped like any other.
  MakeItems(file("OLD5.DB"), {5, true});
  MakeItems(file("FLAT4.DB"), {4, false});
  // The counterpart of the refusals tested above: level 5 turns down unique and descending indexes
  // but takes a case-insensitive one, and a table without a key turns down a primary index but
  // takes one over City.
  struct Case {
    const char* table;
    const char* name;
    const char* fields;
    TIndexOptions options;
  } cases[] = {
      {"OLD5.DB", "ByQty", "Qty", {TIndexOption::ixCaseInsensitive}},
      {"FLAT4.DB", "City", "City", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TTable t;
    t.SetTableName(file(c.table).string());
    ASSERT_EQ(StatusOf([&] { t.AddIndex(c.name, c.fields, c.options); }), DBIERR_NONE);
    t.SetIndexName(c.name);
    EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
    t.Close();
    t.SetIndexName("");
    EXPECT_EQ(StatusOf([&] { t.DeleteIndex(c.name); }), DBIERR_NONE);
    EXPECT_EQ(StatusOf([&] { t.AddIndex(c.name, c.fields, c.options); }), DBIERR_NONE);
  }
}

// The error level the table utility's verification gives the table (-1 when it fails).
std::int32_t VerifiedLevel(const std::filesystem::path& table) {
  hTUSes session = 0;
  if (TUInit(&session) != DBIERR_NONE) return -1;
  // A table without errors gives 0, so -1 cannot be mistaken for that. It is set again when the
  // verification fails, in case the call had already stored a level.
  std::int32_t level = -1;
  if (TUVerifyTable(session, table.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level) != DBIERR_NONE) {
    level = -1;
  }
  // Reached whether or not the verification succeeded, so a session that was started is also
  // ended.
  TUExit(session);
  return level;
}

TEST_F(TableIndexFolder, AnEmptyTableWhoseBlocksHoldNoRecordsHasSoundIndexes) {
  // Paradox leaves emptied blocks in the chain with an add-data size of minus one record, and
  // writes index trees of no levels over them: the table and its .X emptied so, and their .PX
  // and .Y those of a table that never had records.
  MakeItems(file("VAZIA.DB"), {7, true, 0});
  TTable empty;
  empty.SetTableName(file("VAZIA.DB").string());
  // Adding the index to a table that never held records produces the .YG0 without levels that is
  // copied over the other table's tree below.
  empty.AddIndex("ByNameCity", "Name;City", {});
  MakeItems(db(), {7, true, 60});
  TTable t;
  Name(t);
  t.AddIndex("ByNameCity", "Name;City", {});
  auto emptyEveryBlock = [](const std::filesystem::path& p) {
    std::vector<std::uint8_t> b = ReadAll(p);
    const unsigned headerSize = b[2] | b[3] << 8, rs = b[0] | b[1] << 8;
    // Byte 5 of the header gives the block size in units of 1024 bytes, so 2 stands for 2048.
    const std::size_t blockSize = 1024u * b[5];
    // The record count in the header has to drop to zero along with the blocks, or it would
    // contradict them.
    paradox::StoreU32(b.data() + 0x06, 0);
    for (std::size_t at = headerSize; at + blockSize <= b.size(); at += blockSize) {
      // The block's size field holds the offset of its last record, so 0 means one record and
      // minus one record size means none. With 60-byte records the stored 16-bit value is 0xFFC4.
      paradox::StoreU16(b.data() + at + 4, static_cast<std::uint16_t>(-static_cast<int>(rs)));
    }
    WriteAll(p, b);
  };
  emptyEveryBlock(db());
  emptyEveryBlock(file("ITEMS.XG0"));
  for (const char* ext : {".PX", ".YG0"}) {
    // The trees built over 60 records would still describe keys that the emptied blocks no longer
    // hold, so they are overwritten with those of the empty table.
    std::filesystem::copy_file(file((std::string("VAZIA") + ext).c_str()), file((std::string("ITEMS") + ext).c_str()),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The empty name opens the table by its primary index, which brings the copied .PX under test;
  // the other name does the same for the .YG0.
  for (const char* index : {"", "ByNameCity"}) {
    SCOPED_TRACE(index);
    t.SetIndexName(index);
    EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
    t.Close();
  }
  EXPECT_EQ(VerifiedLevel(db()), 0);
}

TEST_F(TableIndexFolder, AStaleBlockHintIsNoDamage) {
  // The last field of each .X record names the table block that held the record when the index
  // was written; Paradox leaves it stale when records move. Keys, order and .Y stay right.
  MakeItems(db(), {7, true, 60});
  TTable t;
  Name(t);
  t.AddIndex("ByNameCity", "Name;City", {});
  std::vector<std::uint8_t> x = ReadAll(file("ITEMS.XG0"));
  const unsigned headerSize = x[2] | x[3] << 8, rs = x[0] | x[1] << 8;
  // The offset is that of the last byte of records 0, 5 and 9 in the first block. The exclusive or
  // changes it whatever it held, while the key bytes before the hint stay as they were.
  for (std::size_t r : {0u, 5u, 9u}) x[headerSize + 6 + r * rs + rs - 1] ^= 0x03;
  WriteAll(file("ITEMS.XG0"), x);
  t.SetIndexName("ByNameCity");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  EXPECT_TRUE(t.Active());
  t.Close();
  EXPECT_EQ(VerifiedLevel(db()), 0);
}

TEST_F(TableIndexFolder, OrderIsCheckedWhereItIsCertain) {
  MakeItems(db(), {7, true, 40});
  TTable t;
  Name(t);
  t.AddIndex("ByName", "Name;City", {});
  std::vector<std::uint8_t> x = ReadAll(file("ITEMS.XG0"));
  const unsigned headerSize = x[2] | x[3] << 8, rs = x[0] | x[1] << 8;
  // Records 1 and 4 of the first block trade places, so the set of records is intact and only the
  // order is wrong. Under DBWINWE0 a similar swap still opens; here the collation is known and the
  // index is refused.
  const std::size_t a = headerSize + 6 + rs, b = a + 3 * rs;
  std::swap_ranges(x.begin() + a, x.begin() + a + rs, x.begin() + b);
  WriteAll(file("ITEMS.XG0"), x);
  t.SetIndexName("ByName");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_INDEXCORRUPT);
}

TEST_F(TableIndexFolder, StaleAndDamagedIndexesFailToOpen) {
  struct Case {
    const char* label;
    std::function<void(const TempFolder&)> damage;
    const char* index;
    DBIResult want;
  };
  // Changes one byte of the nth record of the first block (`at` from the record's start,
  // or from its end when negative).
  auto records = [](const std::filesystem::path& p, std::size_t nth, int at = 1) {
    std::vector<std::uint8_t> b = ReadAll(p);
    const unsigned headerSize = b[2] | b[3] << 8, rs = b[0] | b[1] << 8;
    // With 20-byte records, at = 1 changes byte 1 and at = -1 changes byte 19, the last one.
    b[headerSize + 6 + nth * rs + (at >= 0 ? at : rs + at)] ^= 0x22;
    WriteAll(p, b);
  };
  // Two statuses tell the damage apart. An index that can be read but disagrees with the level
  // below it or with the table is out of date; one that is missing a file, cut short, unreadable,
  // out of order or broken in its chain is corrupt.
  const Case cases[] = {
      {"records added after the index was made",
       [](const TempFolder& d) {
         // The table written again with more records; its index files put back.
         for (const char* f : {"ITEMS.XG0", "ITEMS.YG0", "ITEMS.X05", "ITEMS.Y05"}) {
           std::filesystem::copy_file(d.path() / f, d.path() / (std::string(f) + ".keep"));
         }
         // The index files made over 60 records are then put beside a table of 61, so they are
         // sound in themselves but lack a record.
         MakeItems(d.path() / "ITEMS.DB", {7, true, 61});
         for (const char* f : {"ITEMS.XG0", "ITEMS.YG0", "ITEMS.X05", "ITEMS.Y05"}) {
           std::filesystem::rename(d.path() / (std::string(f) + ".keep"), d.path() / f);
         }
       },
       "ByNameCity", DBIERR_INDEXOUTOFDATE},
      {"an .X record out of order", [&](const TempFolder& d) { records(d.path() / "ITEMS.XG0", 5); },
       "ByNameCity", DBIERR_INDEXCORRUPT},
      {"a damaged .Y entry", [&](const TempFolder& d) { records(d.path() / "ITEMS.YG0", 0); },
       "ByNameCity", DBIERR_INDEXOUTOFDATE},
      {"a .Y cut short", [](const TempFolder& d) {
         std::filesystem::resize_file(d.path() / "ITEMS.YG0", 0x800 + 10);
       },
       "ByNameCity", DBIERR_INDEXCORRUPT},
      {"no .Y", [](const TempFolder& d) { std::filesystem::remove(d.path() / "ITEMS.Y05"); },
       "Qty", DBIERR_INDEXCORRUPT},
      {"an .X header that cannot be read",
       [](const TempFolder& d) { std::filesystem::resize_file(d.path() / "ITEMS.X05", 20); },
       "Qty", DBIERR_INDEXCORRUPT},
      {"a broken .X chain", [&](const TempFolder& d) {
         std::vector<std::uint8_t> b = ReadAll(d.path() / "ITEMS.X05");
         const unsigned headerSize = b[2] | b[3] << 8;
         // Nothing comes before the first block, so a link other than zero breaks the chain.
         b[headerSize + 2] = 7;  // the first block's back link
         WriteAll(d.path() / "ITEMS.X05", b);
       },
       "Qty", DBIERR_INDEXCORRUPT},
      {"a damaged .PX", [&](const TempFolder& d) { records(d.path() / "ITEMS.PX", 0); }, "",
       DBIERR_INDEXOUTOFDATE},
      {"no .PX", [](const TempFolder& d) { std::filesystem::remove(d.path() / "ITEMS.PX"); }, "",
       DBIERR_INDEXCORRUPT},
      {"an index that is not there", [](const TempFolder&) {}, "ByWhat", DBIERR_NOSUCHINDEX},
      {"a broken table chain comes first, whatever the index", [](const TempFolder& d) {
         std::vector<std::uint8_t> b = ReadAll(d.path() / "ITEMS.DB");
         const unsigned headerSize = b[2] | b[3] << 8;
         b[headerSize + 2] = 7;  // the first block's back link
         WriteAll(d.path() / "ITEMS.DB", b);
         // The index is damaged as well, so that the status shows which check runs first: the
         // table's chain is reported, not the missing .Y.
         std::filesystem::remove(d.path() / "ITEMS.Y05");
       },
       "Qty", DBIERR_BLOCKCORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The damage stays in the files, so each case works in a folder of its own.
    TempFolder d;
    const std::filesystem::path p = d.path() / "ITEMS.DB";
    MakeItems(p, {7, true, 60});
    TTable t;
    t.SetTableName(p.string());
    t.AddIndex("ByNameCity", "Name;City", {});
    t.AddIndex("Qty", "Qty", {});
    c.damage(d);
    t.SetIndexName(c.index);
    EXPECT_EQ(StatusOf([&] { t.Open(); }), c.want);
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(TableIndexFolder, ADamagedPrimaryIndexIsWrittenAgainByAddingIt) {
  MakeItems(db(), {7, true, 300});
  std::filesystem::remove(file("ITEMS.PX"));
  TTable t;
  Name(t);
  // No index name is set, so the table opens by its primary index and the missing .PX stops it.
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_INDEXCORRUPT);
  // The add writes the primary index again because the old one is unusable. Repeated below, once
  // the index is sound, it is refused with DBIERR_INDEXEXISTS.
  EXPECT_EQ(StatusOf([&] { t.AddIndex("PrimaryKey", "Code", {O::ixPrimary, O::ixUnique}); }),
            DBIERR_NONE);
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  t.Close();
  EXPECT_EQ(StatusOf([&] { t.AddIndex("PrimaryKey", "Code", {O::ixPrimary}); }),
            DBIERR_INDEXEXISTS);
  // The empty name stands for the primary index, which can be rewritten by an add but not dropped.
  EXPECT_EQ(StatusOf([&] { t.DeleteIndex(""); }), DBIERR_NOTSUPPORTED);
}

TEST_F(TableIndexFolder, ExclusiveWorkWaitsForNobodyAndFailsWhileTheTableIsInUse) {
  MakeItems(db(), {7, true});
  TTable reader, other;
  Name(reader);
  Name(other);
  reader.Open();
  // Adding an index needs the table to itself, so even a shared reader is enough to refuse it, and
  // the call returns the status at once.
  EXPECT_EQ(StatusOf([&] { other.AddIndex("Qty", "Qty", {}); }), DBIERR_TABLEINUSE);
  other.SetExclusive(true);
  EXPECT_EQ(StatusOf([&] { other.Open(); }), DBIERR_TABLEINUSE);
  other.SetExclusive(false);
  EXPECT_EQ(StatusOf([&] { other.Open(); }), DBIERR_NONE);  // shared beside shared
  other.Close();
  reader.Close();

  reader.SetExclusive(true);
  reader.Open();
  EXPECT_EQ(StatusOf([&] { other.Open(); }), DBIERR_TABLEINUSE);
  // While a component has its table open, its table name, its exclusive mode and its indexes
  // cannot be changed; the table must be closed first.
  EXPECT_THROW(reader.SetTableName("OTHER.DB"), EDatabaseError);
  EXPECT_THROW(reader.SetExclusive(false), EDatabaseError);
  EXPECT_THROW(reader.AddIndex("Qty", "Qty", {}), EDatabaseError);
  reader.Close();
  // The same add that was refused at the start now succeeds, so neither the refusals nor the
  // closed reader left the table locked.
  EXPECT_EQ(StatusOf([&] { other.AddIndex("Qty", "Qty", {}); }), DBIERR_NONE);
}

TEST_F(TableIndexFolder, ProtectedAndUnreadableTablesRaise) {
  MakeItems(db(), {7, true});
  {
    TTable t;
    Name(t);
    // Made before the checksum is set, because afterwards the add would be refused too. The drop
    // tried below therefore names an index that exists.
    t.AddIndex("Qty", "Qty", {});
  }
  std::vector<std::uint8_t> b = ReadAll(db());
  b[0x5C] = 0x9A;  // a password checksum
  WriteAll(db(), b);
  TTable t;
  Name(t);
  EXPECT_EQ(StatusOf([&] { t.IndexDefs().Update(); }), DBIERR_PASSWORDPROTECTED);
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_PASSWORDPROTECTED);
  EXPECT_EQ(StatusOf([&] { t.AddIndex("Day", "Day", {}); }), DBIERR_PASSWORDPROTECTED);
  EXPECT_EQ(StatusOf([&] { t.DeleteIndex("Qty"); }), DBIERR_PASSWORDPROTECTED);

  TTable missing;
  missing.SetTableName(file("NONE.DB").string());
  EXPECT_EQ(StatusOf([&] { missing.IndexDefs().Update(); }), DBIERR_NOSUCHTABLE);
  testing::WriteFile(file("JUNK.DB").string(), "not a table");
  TTable junk;
  junk.SetTableName(file("JUNK.DB").string());
  // A file that is there but is no table gets a status of its own, apart from the one for a
  // missing file.
  EXPECT_EQ(StatusOf([&] { junk.IndexDefs().Update(); }), DBIERR_NOTPARADOX);
}

TEST_F(TableIndexFolder, UnreadableIndexFilesStillShowWhereTheirNameCanBeTold) {
  MakeItems(db(), {7, true});
  TTable t;
  Name(t);
  t.AddIndex("Qty", "Qty", {});
  t.AddIndex("ByNameCity", "Name;City", {});
  std::filesystem::resize_file(file("ITEMS.X05"), 16);
  std::filesystem::resize_file(file("ITEMS.XG0"), 16);
  t.IndexDefs().Update();
  // The primary index and Qty. The 05 in ITEMS.X05 still gives the field, and with it the index's
  // name, after the header is cut; G0 says nothing about a name, so ByNameCity is left out.
  ASSERT_EQ(t.IndexDefs().Count(), 2);
  EXPECT_EQ(t.IndexDefs()[1].Name, "Qty");
  EXPECT_EQ(t.IndexDefs()[1].Fields, "Qty");
  // Its drop and add make it sound again.
  t.DeleteIndex("Qty");
  t.AddIndex("Qty", "Qty", {});
  t.SetIndexName("Qty");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
}

class TableAliasTest : public testing::EngineTest {};

TEST_F(TableAliasTest, TablesAreFoundThroughTheirAliasWithoutRegardToCase) {
  const std::filesystem::path folder = tmp_.path() / "dados";
  std::filesystem::create_directories(folder);
  // The file is named in lower case and asked for in capitals. The index file then follows the
  // table's own spelling and becomes items.x05.
  MakeItems(folder / "items.db", {7, true});
  ConfigureAlias("DEMO", folder.string());
  TTable t;
  t.SetDatabaseName("DEMO");
  t.SetTableName("ITEMS.DB");
  EXPECT_EQ(StatusOf([&] { t.AddIndex("Qty", "Qty", {}); }), DBIERR_NONE);
  EXPECT_TRUE(std::filesystem::exists(folder / "items.x05"));
  t.IndexDefs().Update();
  EXPECT_EQ(t.IndexDefs().Count(), 2);
  // A table name without an extension finds the same items.db.
  t.SetTableName("items");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
  t.Close();
  t.SetDatabaseName("NOALIAS");
  EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_UNKNOWNDB);
}

}  // namespace
}  // namespace engine
