// A drop followed by the add that rebuilds the index never loses it: when the add fails, the
// dropped index is back, byte for byte; when no add of its name follows, the drop is final
// and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/access/index_defs.h"
#include "engine/access/table.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/index_fixture.h"

namespace engine {
namespace {

using testing::FilesIn;
using testing::MakeItems;
using testing::ReadAll;
using testing::StatusOf;
using testing::TempFolder;
using O = TIndexOption;

// The starting point is a keyed level-7 table of 50 records with two secondary indexes: ByCity, a
// named one kept in ITEMS.XG0, and Qty, kept under its field number in ITEMS.X05.
class TableDropAddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeItems(db(), {7, true, 50});
    TTable t;
    Name(t);
    t.AddIndex("ByCity", "City", {});
    t.AddIndex("Qty", "Qty", {});
  }
  std::filesystem::path db() const { return tmp_.path() / "ITEMS.DB"; }
  void Name(TTable& t) const { t.SetTableName(db().string()); }

  // Name, fields and options of every index the table reports.
  std::vector<std::string> Definitions() const {
    // A new component reads the definitions from the files, so nothing remembered by the component
    // under test can stand in for what is on disk.
    TTable t;
    Name(t);
    t.IndexDefs().Update();
    std::vector<std::string> out;
    for (int i = 0; i < t.IndexDefs().Count(); ++i) {
      const TIndexDef& d = t.IndexDefs()[i];
      // Gives text such as ByCity(City)0, where the closing number is the option bits and 0 means
      // no options.
      out.push_back(d.Name + "(" + d.Fields + ")" + std::to_string(d.Options.Bits()));
    }
    return out;
  }
  // The bytes of every file of the folder, by name.
  std::vector<std::vector<std::uint8_t>> Contents() const {
    std::vector<std::vector<std::uint8_t>> out;
    // The bytes are kept without their names, in the order FilesIn gives, which is why the tests
    // compare the name lists separately.
    for (const std::string& name : FilesIn(tmp_.path())) out.push_back(ReadAll(tmp_.path() / name));
    return out;
  }
  TempFolder tmp_;
};

TEST_F(TableDropAddTest, AFailedAddAfterTheDropPutsTheIndexBackAsItWas) {
  struct Case {
    const char* label;
    const char* index;
    const char* fields;
    TIndexOptions options;
    DBIResult want;
  } cases[] = {
      {"a definition naming a field the table lost", "ByCity", "City;Gone", {},
       DBIERR_NOSUCHFIELD},
      {"case-insensitive over text, which is never written", "ByCity", "City",
       {O::ixCaseInsensitive}, DBIERR_UNKNOWNCOLLATION},
      {"unique over equal keys", "ByCity", "City", {O::ixUnique}, DBIERR_KEYVIOL},
      {"an expression index", "Qty", "Qty", {O::ixExpression}, DBIERR_INDEXOPTIONS},
      {"no key fields", "Qty", "", {}, DBIERR_INVALIDPARAM},
      {"a memo field", "Qty", "Note", {}, DBIERR_INVALIDKEY},
      {"the table taken by a reader between drop and add", "Qty", "Qty", {},
       DBIERR_TABLEINUSE},
  };
  // Taken once, before the first case. The cases share one folder, so each must leave this exact
  // state for the next.
  const std::vector<std::string> definitions = Definitions();
  const std::vector<std::string> files = FilesIn(tmp_.path());
  const auto contents = Contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TTable t;
    Name(t);
    ASSERT_EQ(StatusOf([&] { t.DeleteIndex(c.index); }), DBIERR_NONE);
    // The drop has to show in the folder at once; otherwise the comparisons after the failed add
    // would also pass if nothing had been dropped or put back.
    EXPECT_NE(FilesIn(tmp_.path()), files);
    TTable reader;
    Name(reader);
    // The expected status doubles as the switch for the reader, which holds the table open between
    // drop and add.
    if (c.want == DBIERR_TABLEINUSE) reader.Open();
    EXPECT_EQ(StatusOf([&] { t.AddIndex(c.index, c.fields, c.options); }), c.want);
    reader.Close();

    EXPECT_EQ(Definitions(), definitions);
    EXPECT_EQ(FilesIn(tmp_.path()), files);
    EXPECT_EQ(Contents(), contents);
    // Opening through the restored index goes beyond equal bytes: it shows that the engine still
    // accepts the index for this table.
    t.SetIndexName(c.index);
    EXPECT_EQ(StatusOf([&] { t.Open(); }), DBIERR_NONE);
    t.Close();
  }
}

TEST_F(TableDropAddTest, WithoutAnAddOfItsNameTheDropIsFinalAndLeavesNothingBehind) {
  struct Case {
    const char* label;
    std::function<void(TTable&)> next;  // what follows the drop of ByCity
  } cases[] = {
      {"the table opened", [](TTable& t) { t.Open(); }},
      {"another index added", [](TTable& t) { t.AddIndex("Price", "Price", {}); }},
      {"another index failing to add",
       [](TTable& t) {
         EXPECT_EQ(StatusOf([&] { t.AddIndex("ByName", "Gone", {}); }), DBIERR_NOSUCHFIELD);
       }},
      {"another index dropped", [](TTable& t) { t.DeleteIndex("Qty"); }},
      {"nothing: the table component goes", [](TTable&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A folder for each case, because the drop is meant to be final and would carry over into the
    // next one.
    TempFolder d;
    const std::filesystem::path p = d.path() / "ITEMS.DB";
    MakeItems(p, {7, true, 50});
    {
      // The component lives in an inner block so that it is destroyed before the folder is
      // examined. In the last case its closing and destruction are all that follows the drop.
      TTable t;
      t.SetTableName(p.string());
      t.AddIndex("ByCity", "City", {});
      t.AddIndex("Qty", "Qty", {});
      t.DeleteIndex("ByCity");
      c.next(t);
      t.Close();
    }
    TTable check;
    check.SetTableName(p.string());
    check.SetIndexName("ByCity");
    EXPECT_EQ(StatusOf([&] { check.Open(); }), DBIERR_NOSUCHINDEX);
    for (const std::string& name : FilesIn(d.path())) {
      EXPECT_EQ(name.find(".dropped"), std::string::npos) << name;
      // ITEMS.XG0 held ByCity. The Price index added in one case is named after its single field
      // and gets a file with that field's number, so it cannot account for an XG0 file.
      EXPECT_NE(name, "ITEMS.XG0");
    }
  }
}

TEST_F(TableDropAddTest, ASuccessfulAddAfterTheDropLeavesOnlyTheNewIndex) {
  const std::vector<std::string> files = FilesIn(tmp_.path());
  TTable t;
  Name(t);
  t.DeleteIndex("ByCity");
  ASSERT_EQ(StatusOf([&] { t.AddIndex("ByCity", "City;Name", {}); }), DBIERR_NONE);
  // The new index takes over the file names of the dropped one, so the list is unchanged although
  // the definition differs.
  EXPECT_EQ(FilesIn(tmp_.path()), files);
  const std::vector<std::string> defs = Definitions();
  // The primary index comes first, then Qty by its field number, then the named index, which puts
  // ByCity at position 2.
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[2], "ByCity(City;Name)0");
}

}  // namespace
}  // namespace engine
