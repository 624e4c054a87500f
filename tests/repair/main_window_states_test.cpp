// The main window's three states on real tables: created, alias chosen, table located.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "engine/dbi.h"
#include "engine/session/entry_points.h"
#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

// Drives the window through its states by picking aliases and tables as a user would, then
// compares a snapshot from State() with a complete expected one, so an unexpected change in an
// unrelated field fails too. The tables are real files in temporary folders, reached through the
// engine. Where a failure or a value is hard to produce with files, a test replaces one engine
// entry point with a lambda, after the steps that need the real one. Dirty() is called just before
// the action under test, and a snapshot meant for a later comparison is taken after it.
class MainWindowStatesTest : public MainWindowTest {
 protected:
  // The form is not made here, so that a test can still add files or configure other aliases
  // before calling MakeForm.
  void SetUp() override {
    MainWindowTest::SetUp();
    dados_ = Folder("dados");
    vendas_ = Folder("vendas");
    WriteTable(dados_ + "/CLIENTES.DB", 3);
    // The last two arguments come back in the window as table level 4 and a block size of 1024.
    // CLIENTES.DB leaves them out and shows level 7.
    WriteTable(dados_ + "/produtos.db", 5, 4, 1);
    WriteTable(vendas_ + "/PEDIDOS.DB", 2);
    ConfigureAliases({{"DADOS", dados_}, {"VENDAS", vendas_}});
  }
  std::string dados_;
  std::string vendas_;
};

TEST_F(MainWindowStatesTest, CreatedListsTheStandardAliasesAndShowsTheLayoutsTexts) {
  TfrmReindexar& form = MakeForm();
  // A snapshot lists the aliases and the selected one, the tables and the selected one, the
  // location, the two buttons' enabled states, the ten values, the message and the four bars. An
  // index of -1 means nothing is selected. Location and message are a single space here, the text
  // from the layout, and become empty once an alias is picked.
  EXPECT_EQ(State(), (WindowState{{"DADOS", "VENDAS"}, -1, {}, -1, " ", false, false, Zeros(),
                                  " ", {0, 0, 0, 0}}));
  EXPECT_TRUE(form.BitBtn3->isEnabled());
  EXPECT_TRUE(form.ExitBtn->isEnabled());
  EXPECT_TRUE(form.Session1.Active());
  EXPECT_EQ(form.Session1.SessionName(), "Session1");
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, PickingAnAliasListsItsTablesWithNoneSelected) {
  MakeForm();
  PickAlias("DADOS");
  // The alias alone is not enough to work on: both buttons stay disabled until a table is picked.
  EXPECT_EQ(State(), (WindowState{{"DADOS", "VENDAS"}, 0, {"CLIENTES.DB", "produtos.db"}, -1, "",
                                  false, false, Zeros(), "", {0, 0, 0, 0}}));
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, PickingATableShowsItsLocationAndItsRealProperties) {
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  Dirty();
  PickTable("produtos.db");
  const QString location = QString::fromStdString(dados_) + "/produtos.db";
  EXPECT_EQ(form.TableLocEdit->text(), location);
  EXPECT_EQ(form.TableCombo->currentText(), "produtos.db");
  EXPECT_TRUE(form.VerifyBtn->isEnabled());
  EXPECT_TRUE(form.RebuildBtn->isEnabled());
  EXPECT_EQ(form.MessageLB->text(), "");
  EXPECT_EQ(Bars(), (std::array<int, 4>{0, 0, 0, 0}));

  // The same table read directly from the engine, field by field.
  engine::hTUSes session = 0;
  ASSERT_EQ(engine::TUInit(&session), engine::DBIERR_NONE);
  engine::CURProps p{};
  // The temporary string lives until the end of this full expression, so its c_str() pointer is
  // valid for the duration of the call.
  ASSERT_EQ(engine::TUFillCURProps(session, location.toStdString().c_str(), &p), 0);
  ASSERT_EQ(engine::TUExit(session), engine::DBIERR_NONE);
  // The order is that of Values(), one entry per value label. This comparison would also pass if
  // the engine misread the file for both readers, which is why literal numbers follow.
  const QStringList expected = {QString::number(p.iFields),       QString::number(p.iRecBufSize),
                                QString::number(p.iIndexes),      QString::number(p.iValChecks),
                                QString::number(p.iRefIntChecks), QString::number(p.iRestrVersion),
                                QString::number(p.iPasswords),    QString::number(p.iCodePage),
                                QString::number(p.iBlockSize),    QString::number(p.iTblLevel)};
  EXPECT_EQ(Values(), expected);
  // What the table was written with: 3 fields of 10 + 2 + 8 bytes, level 4, 1 KB blocks.
  EXPECT_EQ(form.FieldsLB->text(), "3");
  EXPECT_EQ(form.RecSizeLB->text(), "20");
  EXPECT_EQ(form.IndexLB->text(), "1");
  EXPECT_EQ(form.BlockSizeLB->text(), "1024");
  EXPECT_EQ(form.TabLvlLB->text(), "4");
  EXPECT_EQ(form.CodePageLB->text(), "1252");
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, AnotherAliasAfterALocatedTableClearsEverything) {
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  PickTable("CLIENTES.DB");
  // Confirms that a table's values really were on display; without that, the zeros expected below
  // would prove nothing.
  ASSERT_EQ(form.TabLvlLB->text(), "7");
  Dirty();
  PickAlias("VENDAS");
  EXPECT_EQ(State(), (WindowState{{"DADOS", "VENDAS"}, 1, {"PEDIDOS.DB"}, -1, "", false, false,
                                  Zeros(), "", {0, 0, 0, 0}}));
  // Picking the same alias again gives the same state.
  PickTable("PEDIDOS.DB");
  // The alias index is already 1, so the selection does not change, yet the picked table, its
  // location and the enabled buttons must still be reset.
  PickAlias("VENDAS");
  EXPECT_EQ(State(), (WindowState{{"DADOS", "VENDAS"}, 1, {"PEDIDOS.DB"}, -1, "", false, false,
                                  Zeros(), "", {0, 0, 0, 0}}));
}

TEST_F(MainWindowStatesTest, ATableWhosePropertiesCannotBeReadShowsZerosNotTheOtherTablesValues) {
  // A file that is no table, and a table of ours cut short inside its header.
  {
    // Listing does not depend on a readable table: this text file appears among the names below
    // because of its extension, and only picking it runs into the bad content.
    std::ofstream damaged(dados_ + "/ESTRAGO.DB", std::ios::binary);
    damaged << "isto não é uma tabela";
  }
  const std::string cut = dados_ + "/CORTADA.DB";
  WriteTable(cut, 200, 7, 1);
  std::filesystem::resize_file(cut, 60);

  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  ASSERT_EQ(Items(form.TableCombo),
            (QStringList{"CLIENTES.DB", "CORTADA.DB", "ESTRAGO.DB", "produtos.db"}));
  for (const QString& table : {QStringLiteral("CORTADA.DB"), QStringLiteral("ESTRAGO.DB")}) {
    SCOPED_TRACE(table.toStdString());
    // A good table comes first in each round, so values left over from it would show up where
    // zeros are expected.
    PickTable("CLIENTES.DB");
    ASSERT_NE(Values(), Zeros());
    Dirty();
    PickTable(table);
    // Failing to read the properties is quiet: the location is shown and both buttons are enabled
    // as for a good table, and no message box appears. The expected index is 1 for CORTADA.DB and
    // 2 for ESTRAGO.DB.
    EXPECT_EQ(State(), (WindowState{{"DADOS", "VENDAS"}, 0,
                                    {"CLIENTES.DB", "CORTADA.DB", "ESTRAGO.DB", "produtos.db"},
                                    static_cast<int>(Items(form.TableCombo).indexOf(table)),
                                    QString::fromStdString(dados_) + "/" + table, true, true,
                                    Zeros(), "", {0, 0, 0, 0}}));
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, NamesKeepTheirExtensionsAndTheEnginesWorkTablesAreLeftOut) {
  WriteTable(dados_ + "/~rx0001.DB", 1);
  WriteTable(dados_ + "/Agenda.db", 1);
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  std::vector<std::string> engineOrder;
  // The window is compared first with the engine's own listing, for the order, and then with
  // literal names. The literal list catches a work table such as ~rx0001.DB that both might
  // otherwise let through.
  form.Session1.GetTableNames("DADOS", "*.*", true, false, engineOrder);
  QStringList expected;
  for (const std::string& name : engineOrder) expected << QString::fromStdString(name);
  EXPECT_EQ(Items(form.TableCombo), expected);
  EXPECT_EQ(Items(form.TableCombo), (QStringList{"Agenda.db", "CLIENTES.DB", "produtos.db"}));
}

TEST_F(MainWindowStatesTest, TheLocationIsTheFolderASeparatorAndTheNameWithNothingTrimmed) {
  // A folder that ends in the separator gives two in a row; the table is found all the same.
  ConfigureAliases({{"BARRA", dados_ + "/"}});
  TfrmReindexar& form = MakeForm();
  PickAlias("BARRA");
  PickTable("CLIENTES.DB");
  EXPECT_EQ(form.TableLocEdit->text(), QString::fromStdString(dados_) + "//CLIENTES.DB");
  EXPECT_EQ(form.FieldsLB->text(), "3");
  // The expected paths in these tests are written with a slash; on a platform with another
  // separator this line points to the reason for their failure.
  EXPECT_EQ(QDir::separator(), QLatin1Char('/'));
}

TEST_F(MainWindowStatesTest, AnEmptyFolderGivesALocationThatBeginsWithTheSeparator) {
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  // Replaced only after the alias has been picked, so the table list comes from the real folder.
  // The cleared description then has an empty folder, and "" + "/" + "CLIENTES.DB" gives the
  // location below.
  engine::Engine().GetDatabaseDesc = [](const char*, engine::DBDesc* desc) -> engine::DBIResult {
    *desc = engine::DBDesc{};
    return engine::DBIERR_NONE;
  };
  PickTable("CLIENTES.DB");
  EXPECT_EQ(form.TableLocEdit->text(), "/CLIENTES.DB");
  EXPECT_TRUE(form.VerifyBtn->isEnabled());
  EXPECT_EQ(Values(), Zeros());  // nothing there to read
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, APropertyOf65535ShowsAsAnUnsignedNumber) {
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  // These values show a wrong conversion or a mix-up. As signed 16-bit numbers 65535 would read -1
  // and 32768 would read -32768, and the fields between them all differ, so two exchanged labels
  // would be noticed.
  engine::Engine().FillCURProps = [](engine::hTUSes, const char*,
                                     engine::CURProps* p) -> engine::DBIResult {
    *p = engine::CURProps{};
    p->iFields = 65535;
    p->iRecSize = 1;  // the logical size is not the one shown
    p->iRecBufSize = 32768;
    p->iIndexes = 2;
    p->iValChecks = 3;
    p->iRefIntChecks = 4;
    p->iRestrVersion = 5;
    p->iPasswords = 6;
    p->iCodePage = 437;
    p->iBlockSize = 4096;
    p->iTblLevel = 65535;
    return engine::DBIERR_NONE;
  };
  PickTable("CLIENTES.DB");
  EXPECT_EQ(Values(), (QStringList{"65535", "32768", "2", "3", "4", "5", "6", "437", "4096",
                                   "65535"}));
  (void)form;
}

TEST_F(MainWindowStatesTest, AFailedTableListingLeavesTheListEmptyAndTheLocationInPlace) {
  ConfigureAliases({{"DADOS", dados_}, {"SUMIU", tmp_ / "nao-existe"}});
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  PickTable("CLIENTES.DB");
  Dirty();
  WindowState before = State();
  PickAlias("SUMIU");
  // An ASSERT, because the lines below index the first box and need it to exist.
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
  // The fixed message, then the alias and its folder.
  EXPECT_EQ(boxes_.Shown()[0].text.toStdString(),
            engine::StatusMessage(engine::DBIERR_DIRNOTFOUND) + ": alias SUMIU, pasta " +
                (tmp_ / "nao-existe"));
  // Just these three fields may differ from the snapshot: the new alias is selected and its list
  // is empty. The location, values and enabled buttons still belong to CLIENTES.DB.
  before.aliasIndex = 1;
  before.tables = {};
  before.tableIndex = -1;
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(form.VerifyBtn->isEnabled());
}

TEST_F(MainWindowStatesTest, AnUnreadableAliasDescriptionKeepsWhatWasShownButThePickedTable) {
  TfrmReindexar& form = MakeForm();
  PickAlias("DADOS");
  PickTable("CLIENTES.DB");
  Dirty();
  WindowState before = State();
  engine::Engine().GetDatabaseDesc = [](const char*, engine::DBDesc*) -> engine::DBIResult {
    return engine::DBIERR_UNKNOWNDB;
  };
  PickTable("produtos.db");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text.toStdString(),
            engine::EDBEngineError(engine::DBIERR_UNKNOWNDB).what());
  // The combo box moves on to produtos.db, index 1, while the location and the values stay those
  // of CLIENTES.DB, since the folder of the new pick could not be found out.
  before.tableIndex = 1;
  EXPECT_EQ(State(), before);
  EXPECT_EQ(form.TableCombo->currentText(), "produtos.db");
}

TEST_F(MainWindowStatesTest, TheIndexWindowOpensModallyAndLeavesTheMainWindowAsItWas) {
  TfrmReindexar& form = MakeForm();
  TfrmReindexar1 indexWindow;
  // The button opens whatever window this global points to. Here that is a local object, so the
  // pointer is reset after the click; left as it was, it would dangle once the test returns.
  frmReindexar1 = &indexWindow;
  form.show();
  PickAlias("DADOS");
  PickTable("CLIENTES.DB");
  Dirty();
  const WindowState before = State();

  bool shownModally = false;
  QString caption;
  // Registered before the click, because the click does not return while the modal window is open.
  // The reject() call inside closes that window and lets the test go on.
  platform::testing::WhenModalShown([&](QWidget* modal) {
    shownModally = modal == &indexWindow && indexWindow.isModal();
    caption = modal->windowTitle();
    indexWindow.reject();
  });
  form.BitBtn3->click();
  frmReindexar1 = nullptr;

  EXPECT_TRUE(shownModally);
  EXPECT_EQ(caption, QStringLiteral("Reindexação"));
  EXPECT_FALSE(indexWindow.isVisible());
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowStatesTest, SairClosesTheWindowFromAnyState) {
  // The steps add up: state 0 is the window as created, 1 has an alias picked and 2 also has a
  // table located. Each round makes a new form and disposes of it with CloseForm.
  for (int state = 0; state < 3; ++state) {
    TfrmReindexar& form = MakeForm();
    form.show();
    if (state >= 1) PickAlias("DADOS");
    if (state >= 2) PickTable("CLIENTES.DB");
    ASSERT_TRUE(form.isVisible());
    form.ExitBtn->click();
    EXPECT_FALSE(form.isVisible()) << "state " << state;
    CloseForm();
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

}  // namespace
}  // namespace repair::testing
