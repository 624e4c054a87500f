// Checking and rebuilding one index in the index window, on tables our engine wrote: the entry
// each appends, what the engine is asked, the counter and panel 3, no message, Table1 closed;
// and a table whose index is damaged on purpose, mended by Corrige.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/indexes/index_runs_fixture.h"

namespace {

using engine::testing::MakeItems;
using engine::testing::ReadAll;
using engine::testing::WriteAll;
using Texts = std::vector<std::string>;
using zembrit01_testing::Entries;
using O = TIndexOption;

// Calls CheckIndex and RebuildIndex one index at a time on ITEMS.DB, then presses the buttons for
// a whole run, comparing list entries, panels and the state of Table1 after each step. SetUp
// writes the table with a primary index and two secondary ones, and the tests spoil these from
// outside, by swapping bytes or removing files, before the window is shown. Lists, counter and
// index files carry over from case to case, so the rows of a case table depend on their order.
class OneIndexTest : public zembrit01_testing::IndexRunsTest {
 protected:
  void SetUp() override {
    IndexRunsTest::SetUp();
    MakeItems(Table("ITEMS.DB"), {7, true, 60});
    AddIndex("ITEMS.DB", "Qty", "Qty");
    AddIndex("ITEMS.DB", "ByNameCity", "Name;City");
  }
  // Whether the table opens on the index, as another program would open it.
  bool Opens(const std::string& index) const {
    // A TTable of its own, apart from the window's Table1, so the answer comes from the files and
    // not from what the window holds. An empty index name opens on the primary index; a refusal
    // arrives as an exception and becomes false.
    engine::TTable t;
    t.SetTableName(Table("ITEMS.DB").string());
    t.SetIndexName(index);
    try {
      t.Open();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  // Two records of the index's .X swapped, so that its order is broken.
  void DamageIndex(const char* file) const {
    std::vector<std::uint8_t> x = ReadAll(Table(file));
    // Both sizes are stored low byte first: bytes 0x00, 0x08 at offsets 2 and 3 give a header of
    // 2048.
    const unsigned headerSize = x[2] | x[3] << 8, rs = x[0] | x[1] << 8;
    // Skips the header, the first block's 6-byte head and one record, so a is the block's second
    // record and b its fifth. With a header of 2048 and records of 20 bytes, a = 2074 and b =
    // 2134. The first block must hold at least five records.
    const std::size_t a = headerSize + 6 + rs, b = a + 3 * rs;
    // The ranges lie three records apart and cannot overlap, and the file keeps its length and
    // header: only the order of the keys is wrong.
    std::swap_ranges(x.begin() + a, x.begin() + a + rs, x.begin() + b);
    WriteAll(Table(file), x);
  }
  // The list is local, so its one item is returned as a copy.
  RIndices Definition(const std::string& name, const std::string& fields, TIndexOptions options) {
    TIndices list;
    list.Add(name, fields, fields, options);
    return *list.GetItem(0);
  }
};

TEST_F(OneIndexTest, ChecksListTheIndexAndTickItWhenTheTableOpensOnIt) {
  // ITEMS.XG0 belongs to ByNameCity, the one existing index that must then fail to open.
  DamageIndex("ITEMS.XG0");
  TfrmReindexar1& w = ShowOn("DADOS");
  struct Case {
    const char* index;
    bool opens;
  } cases[] = {{"", true}, {"Qty", true}, {"ByNameCity", false}, {"Missing", false}};
  Texts want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(w.CheckIndex("DADOS", "ITEMS.DB", c.index), c.opens);
    // An empty index name is listed as PrimaryKey: "" gives "+ITEMS.DB.PrimaryKey", "Missing"
    // gives "-ITEMS.DB.Missing".
    want.push_back((c.opens ? "+ITEMS.DB." : "-ITEMS.DB.") +
                   std::string(*c.index ? c.index : "PrimaryKey"));
    EXPECT_EQ(Entries(w.dsIndices), want);
    EXPECT_EQ(w.dsIndices->currentRow(), w.dsIndices->count() - 1);
    // Holds after a failed check as well: the table is closed, keeps the index name last tried and
    // is not exclusive, unlike after a rebuild.
    EXPECT_FALSE(w.Table1.Active());
    EXPECT_EQ(w.Table1.IndexName(), c.index);
    EXPECT_FALSE(w.Table1.Exclusive());
  }
  // A table protected by a password: no password is asked for, and the check fails.
  MakeItems(Table("SENHA.DB"), {7, true, 10});
  std::vector<std::uint8_t> bytes = ReadAll(Table("SENHA.DB"));
  bytes[0x5C] = 0x9A;  // a password checksum
  WriteAll(Table("SENHA.DB"), bytes);
  EXPECT_FALSE(w.CheckIndex("DADOS", "SENHA.DB", ""));
  EXPECT_EQ(Entries(w.dsIndices).back(), "-SENHA.DB.PrimaryKey");
  EXPECT_FALSE(w.Table1.Active());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(OneIndexTest, RebuildsDropAndAddAgainCountingEachSuccess) {
  std::filesystem::remove(Table("ITEMS.PX"));  // a primary index to write again
  std::filesystem::remove(Table("ITEMS.X05"));  // an index that is no longer there
  // The X05 and Y05 files together are the index Qty, whose drop therefore fails in the third
  // case.
  std::filesystem::remove(Table("ITEMS.Y05"));
  TfrmReindexar1& w = ShowOn("DADOS");
  w.SetPanelText(TfrmReindexar1::kPanelRebuilt, QStringLiteral("Reindexados: 0"));
  struct Case {
    const char* label;
    RIndices index;
    bool rebuilt;
    const char* entry;
    const char* panel3;
  } cases[] = {
      {"the primary index: not dropped, its add asked and made",
       Definition("", "Code", {O::ixPrimary, O::ixUnique}), true, "+ITEMS.DB.PrimaryKey",
       "Reindexados: 1"},
      {"the primary index again: sound, so the engine refuses the add",
       Definition("PrimaryKey", "Code", {O::ixPrimary, O::ixUnique}), false,
       "-ITEMS.DB.PrimaryKey", "Reindexados: 1"},
      {"a drop that fails, then an add that succeeds", Definition("Qty", "Qty", {}), true,
       "+ITEMS.DB.Qty", "Reindexados: 2"},
      {"a sound index dropped and added", Definition("ByNameCity", "Name;City", {}), true,
       "+ITEMS.DB.ByNameCity", "Reindexados: 3"},
      {"an add that fails: the dropped index comes back",
       Definition("ByNameCity", "Name;Gone", {}), false, "-ITEMS.DB.ByNameCity",
       "Reindexados: 3"},
      {"an add the engine cannot write", Definition("ByName", "Name", {O::ixCaseInsensitive}),
       false, "-ITEMS.DB.ByName", "Reindexados: 3"},
  };
  int counter = 0;
  int expectedCounter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(w.RebuildIndex("DADOS", "ITEMS.DB", c.index, counter), c.rebuilt);
    // Refused or failed adds leave the counter alone, so over the six cases it reads 1, 1, 2, 3,
    // 3, 3.
    if (c.rebuilt) ++expectedCounter;
    EXPECT_EQ(counter, expectedCounter);
    EXPECT_EQ(Entries(w.dsReindexados).back(), c.entry);
    EXPECT_EQ(w.dsReindexados->currentRow(), w.dsReindexados->count() - 1);
    EXPECT_EQ(Panel(3), c.panel3);
    EXPECT_FALSE(w.Table1.Active());
    // A rebuild leaves Exclusive set, whether it succeeded or not.
    EXPECT_TRUE(w.Table1.Exclusive());
  }
  EXPECT_TRUE(boxes_.Shown().empty());
  // Looks at the files after all cases: ByNameCity must open even though its last rebuild failed.
  for (const char* index : {"", "Qty", "ByNameCity"}) EXPECT_TRUE(Opens(index)) << index;
}

TEST_F(OneIndexTest, ADamagedIndexIsLeftRedByVerificaMendedByCorrigeTickedByTheNextVerifica) {
  DamageIndex("ITEMS.XG0");
  ShowOn("DADOS");
  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Entries(form_->dsIndices),
            (Texts{"+ITEMS.DB.PrimaryKey", "+ITEMS.DB.Qty", "-ITEMS.DB.ByNameCity"}));
  EXPECT_EQ(Panels(), (Texts{"Verificados: 3/3", "Erros: 1", "Reindexados: 0"}));

  RunConfirmed(form_->btCorrige);
  // The left list still shows the fault as it was found; the mend appears only on the right and in
  // the last panel.
  EXPECT_EQ(Entries(form_->dsIndices),
            (Texts{"+ITEMS.DB.PrimaryKey", "+ITEMS.DB.Qty", "-ITEMS.DB.ByNameCity"}));
  EXPECT_EQ(Entries(form_->dsReindexados), Texts{"+ITEMS.DB.ByNameCity"});
  EXPECT_EQ(Panels(), (Texts{"Verificados: 3/3", "Erros: 1", "Reindexados: 1"}));

  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Entries(form_->dsIndices),
            (Texts{"+ITEMS.DB.PrimaryKey", "+ITEMS.DB.Qty", "+ITEMS.DB.ByNameCity"}));
  EXPECT_EQ(Panels(), (Texts{"Verificados: 3/3", "Erros: 0", "Reindexados: 0"}));
  // A new check empties the right list left by Corrige.
  EXPECT_EQ(form_->dsReindexados->count(), 0);
}

}  // namespace
