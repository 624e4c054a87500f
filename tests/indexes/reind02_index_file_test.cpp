// The index-definition file: the reader's extraction rule on odd lines, the worked example
// written byte for byte, saves that erase nothing, and refused entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/paradox/secondary_index.h"
#include "rtl/exceptions.h"
#include "tests/indexes/reind02_fixture.h"

namespace {

using engine::testing::ItemsTable;
using engine::testing::MakeItems;
using engine::testing::ReadAll;
using engine::testing::WriteAll;
using reind02_testing::AliasFolderTest;
using O = TIndexOption;

// Tests of SaveIndexFile and the TIndices readers against real files. A test writes tables or
// definition text into the folder of the alias DADOS, runs the code, then compares bytes or
// records. The base fixture creates that folder empty and configures the alias, so a test makes
// every table and definition file it needs.
class IndexFileTest : public AliasFolderTest {};

TEST_F(IndexFileTest, ReaderTakesEachLineByItsFirstBracketsAndParentheses) {
  // The search covers the whole line, key included, and takes the first match: With(x)=(A) yields
  // x, and Odd[1]=(B) [ixDescending] takes 1 as its option text and gets no options. Option names
  // are found as substrings with exact case, so ixUniqueness counts as ixUnique while IXUNIQUE
  // counts as nothing.
  struct Case {
    const char* line;
    const char* name;
    const char* indexName;
    const char* keyText;
    TIndexOptions options;
  } cases[] = {
      {"PrimaryKey=(Code) [ixPrimary,ixUnique]", "PrimaryKey", "", "Code",
       {O::ixPrimary, O::ixUnique}},
      {"ByName=(Name;City) [ixCaseInsensitive,ixDescending]", "ByName", "ByName", "Name;City",
       {O::ixCaseInsensitive, O::ixDescending}},
      {"ByDate=(Date) []", "ByDate", "ByDate", "Date", {}},
      {"Repeated=(A) [ixExpression ixUnique ixUnique, other text]", "Repeated", "Repeated", "A",
       {O::ixExpression, O::ixUnique}},
      {"NoBrackets=(Day)", "NoBrackets", "NoBrackets", "Day", {}},
      {"NoParentheses=[ixUnique]", "NoParentheses", "NoParentheses", "", {O::ixUnique}},
      {"OpenOnly=(Day [ixUnique", "OpenOnly", "OpenOnly", "", {}},
      // "]" without "[": everything before it, key and key fields included, is searched.
      {"ixPrimaryCloseOnly=Day) ixUnique]", "ixPrimaryCloseOnly", "ixPrimaryCloseOnly",
       "ixPrimaryCloseOnly=Day", {O::ixPrimary, O::ixUnique}},
      {"Reversed=)Day( ][ixUnique", "Reversed", "Reversed", "", {}},
      {"Cases=(A) [ixprimary,IXUNIQUE,ixUniqueness]", "Cases", "Cases", "A", {O::ixUnique}},
      {"Outside=(A) ixPrimary []", "Outside", "Outside", "A", {}},
      {"With(x)=(A) [ixUnique]", "With(x)", "With(x)", "x", {O::ixUnique}},
      {"Odd[1]=(B) [ixDescending]", "Odd[1]", "Odd[1]", "B", {}},
      {"NonMaintained=(A) [ixNonMaintained]", "NonMaintained", "NonMaintained", "A", {}},
      {"Empty=", nullptr, nullptr, nullptr, {}},  // an empty value is left out
  };
  std::string file = "; comment\r\n[ITEMS.DB]\r\n";
  std::vector<const Case*> kept;
  for (const Case& c : cases) {
    file += std::string(c.line) + "\r\n";
    // Cases with a null name go into the file but must not come back, so the position in kept is
    // the expected position in the list.
    if (c.name) kept.push_back(&c);
  }
  // This section also ends the one for ITEMS.DB, so its entry must not show up in the first list.
  file += "[OTHER.DB]\r\nprimarykey=(Code) []\r\n";
  WriteIndexFile(file);

  TIndices list;
  // Asked for in lower case while the file says [ITEMS.DB]: section names match without regard to
  // case.
  EXPECT_TRUE(list.ReadFromIndexFile("DADOS", "items.db"));
  // Must stop the test on a mismatch, because GetItem returns null past the end and the loop
  // dereferences the result.
  ASSERT_EQ(list.Count(), static_cast<int>(kept.size()));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(kept[i]->line);
    PRIndices r = list.GetItem(static_cast<int>(i));
    EXPECT_EQ(r->Name, kept[i]->name);
    EXPECT_EQ(r->IndexName, kept[i]->indexName);
    EXPECT_EQ(r->Fields, kept[i]->keyText);
    EXPECT_EQ(r->Expression, kept[i]->keyText);
    EXPECT_EQ(r->Options, kept[i]->options);
  }

  // Within one section keys match without regard to case; in its own, a key that differs from
  // "PrimaryKey" only in case is an ordinary index.
  TIndices other;
  EXPECT_TRUE(other.ReadFromIndexFile("DADOS", "OTHER.DB"));
  ASSERT_EQ(other.Count(), 1);
  EXPECT_EQ(other.GetItem(0)->Name, "primarykey");
  EXPECT_EQ(other.GetItem(0)->IndexName, "primarykey");
}

TEST_F(IndexFileTest, ReaderWithoutFileSectionOrAlias) {
  TIndices list;
  EXPECT_FALSE(list.ReadFromIndexFile("DADOS", "ITEMS.DB"));  // no file
  WriteIndexFile("[OTHER.DB]\r\nX=(Y) []\r\n");
  EXPECT_FALSE(list.ReadFromIndexFile("DADOS", "ITEMS.DB"));
  // An unknown alias only gives false here, although OTHER.DB has a section in the file;
  // SaveIndexFile raises for the same alias.
  EXPECT_FALSE(list.ReadFromIndexFile("NOALIAS", "OTHER.DB"));
  EXPECT_EQ(list.Count(), 0);
}

// The worked example: ITEMS.DB keyed on Code, ByName over Name and City, case-insensitive and
// descending, ByDate over Date. The engine writes no case-insensitive index over text, whose
// case folding it does not know, so the flag is set in the written file afterwards.
void MakeWorkedExample(const std::filesystem::path& db) {
  engine::paradox::TableSpec spec;
  // The first field, Code, becomes the primary key, which is where the PrimaryKey entry of the
  // expected text comes from.
  spec.keyFieldCount = 1;
  spec.fields = {engine::paradox::MakeField("Code", engine::paradox::FieldType::Long),
                 engine::paradox::MakeField("Name", engine::paradox::FieldType::Alpha, 20),
                 engine::paradox::MakeField("City", engine::paradox::FieldType::Alpha, 20),
                 engine::paradox::MakeField("Date", engine::paradox::FieldType::Date)};
  engine::paradox::TableWriter w;
  // ASSERT needs a function that returns void, and a failure leaves this helper only, not the test
  // that called it.
  ASSERT_EQ(w.Create(db, spec), engine::DBIERR_NONE);
  for (int i = 0; i < 12; ++i) {
    using engine::paradox::Value;
    // Code runs from 1 to 12 without repeats, as a primary key needs. Name cycles through "Nome 0"
    // to "Nome 4" and City is constant, so ByName has to hold repeated keys.
    ASSERT_EQ(w.Append({Value::Int(i + 1), Value::Bytes("Nome " + std::to_string(i % 5)),
                        Value::Bytes("Cidade"), Value::Int(730000 + i)}),
              engine::DBIERR_NONE);
  }
  ASSERT_EQ(w.Finish(), engine::DBIERR_NONE);
  engine::TTable t;
  t.SetTableName(db.string());
  t.AddIndex("ByName", "Name;City", {O::ixDescending});
  t.AddIndex("ByDate", "Date", {});
  // The name is fixed, so the helper works only for a table called ITEMS.DB.
  const auto xg0 = db.parent_path() / "ITEMS.XG0";
  std::vector<std::uint8_t> x = ReadAll(xg0);
  // The flag is ORed in so that the bits already in the byte survive: ByName must read back as
  // both case-insensitive and descending.
  x[0x55] |= engine::paradox::kIndexFlagCaseInsensitive;
  WriteAll(xg0, x);
}

TEST_F(IndexFileTest, WorkedExampleIsWrittenByteForByteAndReadsBack) {
  MakeWorkedExample(Table("ITEMS.DB"));
  SaveIndexFile("DADOS", IndexFile().string());
  EXPECT_EQ(ReadText(IndexFile()),
            "[ITEMS.DB]\r\n"
            "PrimaryKey=(Code) [ixPrimary,ixUnique]\r\n"
            "ByName=(Name;City) [ixCaseInsensitive,ixDescending]\r\n"
            "ByDate=(Date) []\r\n");

  // The table and the file are read into separate lists, so the loop shows that each definition
  // survives the trip through text, in the same order.
  TIndices fromTable, fromFile;
  EXPECT_TRUE(fromTable.ReadFromTable("DADOS", "ITEMS.DB"));
  EXPECT_TRUE(fromFile.ReadFromIndexFile("DADOS", "ITEMS.DB"));
  ASSERT_EQ(fromFile.Count(), fromTable.Count());
  for (int i = 0; i < fromTable.Count(); ++i) {
    EXPECT_EQ(fromFile.GetItem(i)->Name, fromTable.GetItem(i)->Name);
    EXPECT_EQ(fromFile.GetItem(i)->IndexName, fromTable.GetItem(i)->IndexName);
    EXPECT_EQ(fromFile.GetItem(i)->Fields, fromTable.GetItem(i)->Fields);
    // The file has a single text in parentheses, which its reader stores in both Fields and
    // Expression. A table read leaves Expression empty here, so the comparison is with the table's
    // Fields.
    EXPECT_EQ(fromFile.GetItem(i)->Expression, fromTable.GetItem(i)->Fields);
    EXPECT_EQ(fromFile.GetItem(i)->Options, fromTable.GetItem(i)->Options);
  }

  // Saving again with no change leaves the file as it was.
  const auto first = ReadAll(IndexFile());
  SaveIndexFile("DADOS", IndexFile().string());
  EXPECT_EQ(ReadAll(IndexFile()), first);
}

TEST_F(IndexFileTest, SaveErasesNothingAndReplacesInPlace) {
  MakeItems(Table("A.DB"), {7, true});
  AddIndex("A.DB", "Qty", "Qty");
  AddIndex("A.DB", "ByNameCity", "Name;City");
  // Made without a primary key, so the section for B.DB gets no PrimaryKey line.
  MakeItems(Table("B.DB"), {7, false});
  AddIndex("B.DB", "City", "City");
  engine::testing::WriteFile(Table("C.DB").string(), "unreadable");
  // Each old entry covers a different case: GONE.DB has no table, Qty is out of date, Dropped is
  // unknown to its table, and C.DB has a file that cannot be read.
  WriteIndexFile(
      "; kept as it was\r\n"
      "[GONE.DB]\r\n"
      "Old=(X) []\r\n"
      "[a.db]\r\n"
      "Qty=(Stale) [ixUnique]\r\n"
      "Dropped=(Y) []\r\n"
      "[C.DB]\r\n"
      "Kept=(Z) []\r\n");
  SaveIndexFile("DADOS", IndexFile().string());
  // Qty is rewritten on its own line and new keys go to the end of their section, which keeps its
  // spelling [a.db]. B.DB had no section, so it gets one at the end of the file, after C.DB, not
  // in alphabetical order.
  EXPECT_EQ(ReadText(IndexFile()),
            "; kept as it was\r\n"
            "[GONE.DB]\r\n"
            "Old=(X) []\r\n"
            "[a.db]\r\n"
            "Qty=(Qty) []\r\n"
            "Dropped=(Y) []\r\n"
            "PrimaryKey=(Code) [ixPrimary,ixUnique]\r\n"
            "ByNameCity=(Name;City) []\r\n"
            "[C.DB]\r\n"
            "Kept=(Z) []\r\n"
            "[B.DB]\r\n"
            "City=(City) []\r\n");
  // The unreadable C.DB is passed over silently, whereas TIndices::Load shows an information box
  // for such a table.
  EXPECT_TRUE(boxes_.Shown().empty());

  // An index dropped after the save keeps its entry, and the reader returns it.
  engine::TTable t;
  t.SetTableName(Table("A.DB").string());
  t.DeleteIndex("Qty");
  SaveIndexFile("DADOS", IndexFile().string());
  TIndices list;
  // Load prefers the section to the table, so Qty and Dropped are listed although the table has
  // neither.
  list.Load("DADOS", "A.DB");
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i)->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Qty", "Dropped", "PrimaryKey", "ByNameCity"}));
}

TEST_F(IndexFileTest, SaveOfAnAliasWithoutTablesCreatesNothing) {
  const auto target = folder_ / "saved.txt";
  SaveIndexFile("DADOS", target.string());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_THROW(SaveIndexFile("NOALIAS", target.string()), engine::EDatabaseError);
}

TEST_F(IndexFileTest, NamesThatWouldChangeTheFilesLinesAreRefused) {
  MakeItems(Table("A.DB"), {7, true});
  // Written as it is, this name would end its line early and open a section [EVIL.DB] that a later
  // read would take as real.
  AddIndex("A.DB", "Split\r\n[EVIL.DB]", "Qty");
  // A second table with nothing wrong in it: its entries must not reach the file either when
  // another table's entry is refused.
  MakeItems(Table("B.DB"), {7, true});
  const std::string target = (folder_ / "out.ini").string();
  const std::string before = "[OLD.DB]\r\nGone=(X) []\r\n";
  engine::testing::WriteFile(target, before);
  try {
    SaveIndexFile("DADOS", target);
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Incapaz de gravar para " + target);
  }
  // The file is replaced once or not at all: the refused entry leaves it as it was.
  EXPECT_EQ(ReadText(target), before);
}

TEST_F(IndexFileTest, ReaderFindsTheFileSpelledInAnyCase) {
  MakeItems(Table("A.DB"), {7, true});
  // Written by its full path because IndexFile() gives the lower-case spelling.
  engine::testing::WriteFile((folder_ / "_INDEX.INI").string(), "[A.DB]\r\nSaved=(Qty) []\r\n");
  TIndices list;
  EXPECT_TRUE(list.ReadFromIndexFile("DADOS", "A.DB"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->Fields, "Qty");
  // The exact spelling wins over another.
  WriteIndexFile("[A.DB]\r\nExact=(Code) []\r\n");
  // Where the file system tells case apart, both spellings now exist with different entries, so
  // the name of the record shows which file was read.
  TIndices again;
  EXPECT_TRUE(again.ReadFromIndexFile("DADOS", "A.DB"));
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.GetItem(0)->Name, "Exact");
}

TEST_F(IndexFileTest, AReadOnlyFileIsKeptAndNamedWithAccessDenied) {
  MakeItems(Table("A.DB"), {7, true});
  const std::string before = "[A.DB]\r\nOld=(X) []\r\n";
  WriteIndexFile(before);
  std::filesystem::permissions(IndexFile(), std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  std::string message;
  // StatusOf catches the engine error and hands back its code and its message, which must name the
  // file that could not be written.
  EXPECT_EQ(engine::testing::StatusOf(
                [&] { SaveIndexFile("DADOS", IndexFile().string()); }, &message),
            engine::DBIERR_OSACCESS);
  EXPECT_NE(message.find(IndexFile().string()), std::string::npos) << message;
  EXPECT_EQ(ReadText(IndexFile()), before);
  // Equal text alone would not reveal a file swapped for a new one with other permissions, so the
  // permission bits are compared too.
  EXPECT_EQ(std::filesystem::status(IndexFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
}

}  // namespace
