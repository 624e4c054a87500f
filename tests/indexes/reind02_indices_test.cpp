// TIndices: its records, its limits, loading from the table or the index-definition file;
// GetAliasPath and CountIndexes over an alias.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/access/dbtables.h"
#include "rtl/exceptions.h"
#include "tests/indexes/reind02_fixture.h"

namespace {

using engine::testing::ItemsTable;
using engine::testing::MakeItems;
using reind02_testing::AliasFolderTest;
using O = TIndexOption;

// Only an empty name or the exact text PrimaryKey stands for the primary index, whose engine name
// is empty. Another case or a trailing blank makes an ordinary index, with the same text in Name
// and IndexName.
TEST(TIndicesAdd, NamesAndEngineNames) {
  struct Case {
    const char* name;
    const char* wantName;
    const char* wantIndexName;
  } cases[] = {
      {"", "PrimaryKey", ""},
      {"PrimaryKey", "PrimaryKey", ""},
      {"primarykey", "primarykey", "primarykey"},
      {"PRIMARYKEY", "PRIMARYKEY", "PRIMARYKEY"},
      {"PrimaryKey ", "PrimaryKey ", "PrimaryKey "},
      {"ByName", "ByName", "ByName"},
  };
  TIndices list;
  int position = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One list grows through all the cases, so the value returned by Add is checked as the new
    // record's position, from 0 upwards, and not just as 0.
    EXPECT_EQ(list.Add(c.name, "A;B", "expr", {O::ixUnique}), position);
    PRIndices r = list.GetItem(position);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, c.wantName);
    EXPECT_EQ(r->IndexName, c.wantIndexName);
    EXPECT_EQ(r->Fields, "A;B");
    EXPECT_EQ(r->Expression, "expr");
    EXPECT_EQ(r->Options, (TIndexOptions{O::ixUnique}));
    ++position;
  }
  EXPECT_EQ(list.Count(), position);
}

TEST(TIndicesGetItem, Limits) {
  TIndices list;
  // Position 0 of an empty list is already past the end and gives null, not an error.
  EXPECT_EQ(list.GetItem(0), nullptr);
  list.Add("A", "", "", {});
  list.Add("B", "", "", {});
  struct Case {
    int position;
    const char* wantName;  // nullptr: no record
  } cases[] = {{0, "A"}, {1, "B"}, {2, nullptr}, {INT_MAX, nullptr}};
  for (const Case& c : cases) {
    PRIndices r = list.GetItem(c.position);
    if (c.wantName == nullptr) {
      EXPECT_EQ(r, nullptr) << c.position;
    } else {
      ASSERT_NE(r, nullptr) << c.position;
      EXPECT_EQ(r->Name, c.wantName);
    }
  }
  // The two sides differ: a position past the end gives null, while a negative one raises with the
  // position in the message.
  for (int negative : {-1, INT_MIN}) {
    try {
      list.GetItem(negative);
      ADD_FAILURE() << negative;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Lista de índices fora de faixa (" + std::to_string(negative) + ")");
    }
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetItem(0), nullptr);
}

// Builds on the plain engine fixture because each case writes its own alias. The folders named
// need not exist, since only the text of the path is examined.
class GetAliasPathTest : public engine::testing::EngineTest {};

TEST_F(GetAliasPathTest, PathValuesInThePlatformsSeparators) {
  // A line counts if it starts with PATH in capitals, and its value is taken from the sixth
  // character on. PATHS=/outra therefore gives "=/outra", and then the closing separator is added.
  // A separator already there is not doubled, and an empty value stays empty.
  struct Case {
    const char* params;  // the alias's lines after TYPE
    const char* want;
  } cases[] = {
      {"PATH=/dados", "/dados/"},
      {"PATH=/dados/", "/dados/"},
      {"PATH=/", "/"},
      {"PATH=C:\\DADOS\\", "C:\\DADOS\\"},
      {"PATH=C:/DADOS/", "C:/DADOS/"},
      {"PATH=", ""},
      {"LANGDRIVER=ascii", ""},
      {"path=/minusculas", ""},
      {"PATHS=/outra", "=/outra/"},
      {"PATH=/primeira\nPATHX=/segunda", "=/segunda/"},  // the last such line wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    WriteConfig(std::string("[Alias A]\nTYPE=STANDARD\n") + c.params + "\n");
    // The configuration has just been rewritten, so the engine is reset before the alias is looked
    // up again.
    engine::ResetEngineForTests();
    EXPECT_EQ(GetAliasPath("A"), c.want);
  }
  EXPECT_THROW(GetAliasPath("NOALIAS"), engine::EDBEngineError);
}

// Load clears the list, takes the table's section of the definition file if there is one, and
// reads the table only when there is none. The box seam of the base fixture records the message
// shown when that last step fails.
class TIndicesLoad : public AliasFolderTest {};

TEST_F(TIndicesLoad, FromTheTableWhenTheFileHasNoSectionForIt) {
  MakeItems(Table("ITEMS.DB"), {7, true});
  AddIndex("ITEMS.DB", "ByNameCity", "Name;City");
  AddIndex("ITEMS.DB", "ByDay", "Day", {O::ixDescending});
  WriteIndexFile("[OTHER.DB]\r\nPrimaryKey=(X) [ixPrimary]\r\n");
  TIndices list;
  // Load has to drop this record: if it stayed, the count below would be 4 instead of 3.
  list.Add("stale", "", "", {});
  list.Load("DADOS", "ITEMS.DB");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->Name, "PrimaryKey");
  EXPECT_EQ(list.GetItem(0)->IndexName, "");
  EXPECT_EQ(list.GetItem(0)->Fields, "Code");
  EXPECT_EQ(list.GetItem(0)->Options, (TIndexOptions{O::ixPrimary, O::ixUnique}));
  EXPECT_EQ(list.GetItem(1)->Name, "ByNameCity");
  EXPECT_EQ(list.GetItem(1)->IndexName, "ByNameCity");
  EXPECT_EQ(list.GetItem(1)->Fields, "Name;City");
  // A table read leaves Expression empty; only the definition file fills it with the key fields.
  EXPECT_EQ(list.GetItem(1)->Expression, "");
  EXPECT_EQ(list.GetItem(2)->Options, (TIndexOptions{O::ixDescending}));
  EXPECT_TRUE(boxes_.Shown().empty());

  // ReadFromTable appends.
  EXPECT_TRUE(list.ReadFromTable("DADOS", "ITEMS.DB"));
  EXPECT_EQ(list.Count(), 6);
}

TEST_F(TIndicesLoad, ASectionDecidesAloneEvenWhenItYieldsNothing) {
  MakeItems(Table("ITEMS.DB"), {7, true});
  AddIndex("ITEMS.DB", "ByNameCity", "Name;City");
  // The table itself has two indexes, PrimaryKey and ByNameCity, so a count of 0 or 1 can only
  // come from the section. NOPE.DB has no table at all and still yields its entry, without a box.
  struct Case {
    const char* file;
    const char* table;
    int want;
  } cases[] = {
      {"[ITEMS.DB]\r\n", "ITEMS.DB", 0},
      {"[ITEMS.DB]\r\nA=\r\nB=\r\n", "ITEMS.DB", 0},
      {"[items.db]\r\nGone=(Old) []\r\n", "ITEMS.DB", 1},
      {"[NOPE.DB]\r\nX=(Y) []\r\n", "NOPE.DB", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteIndexFile(c.file);
    TIndices list;
    list.Load("DADOS", c.table);
    EXPECT_EQ(list.Count(), c.want);
    EXPECT_TRUE(boxes_.Shown().empty());
  }
}

TEST_F(TIndicesLoad, ATableThatCannotBeReadShowsTheInformationBox) {
  engine::testing::WriteFile(Table("JUNK.DB").string(), "not a table at all");
  engine::testing::WriteFile(Table("JUNK\xC7.DB").string(), "not a table at all");
  // The name on disk holds the single byte 0xC7, which the box must show as Ç, so the expected
  // text is given apart from the table name.
  struct Case {
    const char* table;
    const char* shown;
  } cases[] = {{"NOPE.DB", "NOPE.DB"}, {"JUNK.DB", "JUNK.DB"}, {"JUNK\xC7.DB", "JUNKÇ.DB"}};
  for (const auto& [table, shown] : cases) {
    SCOPED_TRACE(shown);
    // The seam collects boxes from one round to the next, so it is emptied before each case.
    boxes_.Clear();
    TIndices list;
    list.Add("left over", "", "", {});
    EXPECT_FALSE(list.ReadFromTable("DADOS", table));
    // A failed ReadFromTable leaves the list as it was, while Load below clears it even though the
    // read fails.
    EXPECT_EQ(list.Count(), 1);
    list.Load("DADOS", table);
    EXPECT_EQ(list.Count(), 0);
    // One box after two failed reads: ReadFromTable reports only through its result, and Load is
    // the one that tells the user.
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtInformation);
    EXPECT_EQ(boxes_.Shown()[0].caption, QString("Informação"));
    EXPECT_EQ(boxes_.Shown()[0].text.toStdString(),
              std::string("Não foi possível ler índices da tabela ") + shown);
  }
  // An alias the engine does not know: nothing raises, the box still comes.
  boxes_.Clear();
  TIndices list;
  list.Load("NOALIAS", "ITEMS.DB");
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(TIndicesLoad, CountIndexesMixesSectionsAndTables) {
  MakeItems(Table("A.DB"), {7, true});
  AddIndex("A.DB", "ByNameCity", "Name;City");
  AddIndex("A.DB", "Qty", "Qty");
  MakeItems(Table("B.DB"), {7, true});
  AddIndex("B.DB", "Ref", "Ref");
  MakeItems(Table("C.DB"), {7, false});
  engine::testing::WriteFile(Table("D.DB").string(), "damaged");
  // A's section lists one index although the table has three; B has none.
  WriteIndexFile("[A.DB]\r\nByNameCity=(Name;City) []\r\n");
  // A gives 1 from its section and B gives 2, its primary key and Ref. C was made without a key
  // and D cannot be read, so both add 0, but D also brings the box.
  EXPECT_EQ(CountIndexes("DADOS"), 1 + 2 + 0 + 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.indexOf("D.DB"), -1);
}

// Configures its own aliases, because the folder fixture would already have created the folder
// that must be missing here.
class CountIndexesEdges : public engine::testing::EngineTest {};

TEST_F(CountIndexesEdges, EmptyAliasAndMissingFolder) {
  const auto empty = tmp_.path() / "vazia";
  std::filesystem::create_directories(empty);
  WriteConfig("[Alias VAZIA]\nTYPE=STANDARD\nPATH=" + empty.string() +
              "\n[Alias SUMIU]\nTYPE=STANDARD\nPATH=" + (tmp_.path() / "nada").string() + "\n");
  // This base fixture has no seam, so one is set up here to record a box if any came.
  platform::BoxSeam boxes;
  EXPECT_EQ(CountIndexes("VAZIA"), 0);
  // A missing folder is an error, unlike an existing folder without tables, which counts as 0.
  EXPECT_THROW(CountIndexes("SUMIU"), engine::EDatabaseError);
  EXPECT_THROW(CountIndexes("NOALIAS"), engine::EDatabaseError);
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
