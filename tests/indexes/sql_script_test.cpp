// "&Gera Indices SQL" on tables written by our engine: one statement per secondary index, the
// file's bytes, overwrites, a table that cannot be read, and names that must be quoted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/secondary_index.h"
#include "engine/paradox/table_writer.h"
#include "platform/save_dialog.h"
#include "tests/indexes/index_window_fixture.h"

namespace {

using engine::testing::MakeItems;
using engine::testing::ReadAll;
using engine::testing::WriteAll;
using zembrit01_testing::IndexWindowTest;
using O = TIndexOption;

class SqlScriptTest : public IndexWindowTest {
 protected:
  void SetUp() override {
    IndexWindowTest::SetUp();
    MakeForm();
    ShowForm();
    form_->dsDatabases->SetItemIndex(0);
  }
  std::filesystem::path Script() const { return folder_ / "_index.sql"; }
  // Chooses the proposed "_index.sql" and answers an overwrite question, if one comes, with
  // `answer`.
  void Export(platform::TModalResult answer = platform::mrYes) {
    dialogs_.SetNextChoice();
    boxes_.SetNextAnswer(answer);
    form_->GeraIndicesSQL1->trigger();
  }

  platform::SaveDialogSeam dialogs_;
};

TEST_F(SqlScriptTest, EverySecondaryIndexGivesOneStatementWhateverItsOptions) {
  MakeItems(Table("A.DB"), {7, true});  // its primary index only
  MakeItems(Table("B.DB"), {7, false});  // no index at all
  MakeItems(Table("C.DB"), {7, true});
  AddIndex("C.DB", "ByNameCityDay", "Name;City;Day");
  AddIndex("C.DB", "ByRef", "Ref", {O::ixUnique});
  AddIndex("C.DB", "ByQty", "Qty", {O::ixDescending});
  AddIndex("C.DB", "Price", "Price");
  MakeItems(Table("D.DB"), {7, true});
  AddIndex("D.DB", "Cased", "Name;City");
  // The engine writes no case-insensitive index over text; the flag is set in the file.
  std::vector<std::uint8_t> xg = ReadAll(folder_ / "D.XG0");
  xg[0x55] |= engine::paradox::kIndexFlagCaseInsensitive;
  WriteAll(folder_ / "D.XG0", xg);

  Export();
  // In the engine's order of definitions: the single-field index under its field's name first.
  EXPECT_EQ(ReadText(Script()),
            "CREATE INDEX Price ON \"C.DB\" (Price);\r\n"
            "CREATE INDEX ByNameCityDay ON \"C.DB\" (Name,City,Day);\r\n"
            "CREATE INDEX ByRef ON \"C.DB\" (Ref);\r\n"
            "CREATE INDEX ByQty ON \"C.DB\" (Qty);\r\n"
            "CREATE INDEX Cased ON \"D.DB\" (Name,City);\r\n");
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].fileName, QStringLiteral("_index.sql"));
  EXPECT_EQ(dialogs_.Shown()[0].initialDir, QString::fromStdString(folder_.string() + "/"));
  EXPECT_TRUE(boxes_.Shown().empty());  // no question for a new file, no message at the end
  EXPECT_FALSE(form_->Table1.Active());
  EXPECT_EQ(form_->Table1.TableName(), "D.DB");
}

TEST_F(SqlScriptTest, AnAliasWithoutStatementsGivesAnEmptyFileAndAnOverwriteAsksFirst) {
  engine::testing::WriteFile(Script().string(), "old script\r\n");
  // Declined: the file stays as it was.
  Export(platform::mrNo);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            QString::fromStdString("Arquivo " + Script().string() + " já existe. Regravar ?"));
  EXPECT_EQ(ReadText(Script()), "old script\r\n");
  // Confirmed: an alias with no tables empties it.
  Export(platform::mrYes);
  EXPECT_TRUE(std::filesystem::exists(Script()));
  EXPECT_EQ(ReadText(Script()), "");
  EXPECT_EQ(boxes_.Shown().size(), 2u);
}

TEST_F(SqlScriptTest, ATableThatCannotBeReadStopsTheScriptWithTheStatementsBeforeIt) {
  MakeItems(Table("A.DB"), {7, true});
  AddIndex("A.DB", "Qty", "Qty");
  engine::testing::WriteFile(Table("B.DB").string(), "not a table");
  MakeItems(Table("C.DB"), {7, true});
  AddIndex("C.DB", "City", "City");
  Export();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
  engine::TTable probe;
  probe.SetTableName(Table("B.DB").string());
  std::string message;
  engine::testing::StatusOf([&] { probe.IndexDefs().Update(); }, &message);
  EXPECT_EQ(boxes_.Shown()[0].text.toStdString(), message);
  // Closed, and holding what was written before the failure.
  EXPECT_EQ(ReadText(Script()), "CREATE INDEX Qty ON \"A.DB\" (Qty);\r\n");
}

TEST_F(SqlScriptTest, NamesThatAreNotPlainIdentifiersAreQuotedAndPlainOnesAreNot) {
  engine::paradox::TableSpec spec;
  spec.keyFieldCount = 1;
  spec.fields = {engine::paradox::MakeField("Code", engine::paradox::FieldType::Long),
                 engine::paradox::MakeField("Nome Cliente", engine::paradox::FieldType::Alpha, 20),
                 engine::paradox::MakeField("Dia\"X", engine::paradox::FieldType::Date),
                 engine::paradox::MakeField("_Qtd2", engine::paradox::FieldType::Short)};
  const std::string table = "O\"Brien.DB";
  {
    engine::paradox::TableWriter w;
    ASSERT_EQ(w.Create(Table(table), spec), engine::DBIERR_NONE);
    ASSERT_EQ(w.Finish(), engine::DBIERR_NONE);
  }
  AddIndex(table, "Por (Nome); DROP", "Nome Cliente;Dia\"X");
  AddIndex(table, "Qtd_2", "_Qtd2;Code");
  AddIndex(table, "Ix\"Q", "Nome Cliente");
  Export();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(ReadText(Script()),
            "CREATE INDEX \"Por (Nome); DROP\" ON \"O\"\"Brien.DB\" (\"Nome Cliente\",\"Dia\"\"X\");\r\n"
            "CREATE INDEX Qtd_2 ON \"O\"\"Brien.DB\" (_Qtd2,Code);\r\n"
            "CREATE INDEX \"Ix\"\"Q\" ON \"O\"\"Brien.DB\" (\"Nome Cliente\");\r\n");
}

TEST_F(SqlScriptTest, DuringARunTheExportRefusesWithoutAskingAnything) {
  MakeItems(Table("C.DB"), {7, true});
  AddIndex("C.DB", "City", "City");
  form_->FRunning = true;
  Export();
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(std::filesystem::exists(Script()));
}

TEST(ReplaceChar, ReplacesEveryOccurrenceAndLeavesTheTextGivenAlone) {
  const std::string fields = "A;B;;C;";
  EXPECT_EQ(ReplaceChar(';', ',', fields), "A,B,,C,");
  EXPECT_EQ(fields, "A;B;;C;");
  EXPECT_EQ(ReplaceChar(';', ',', ""), "");
}

}  // namespace
