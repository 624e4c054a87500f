// The index window's opening and closing steps, the settings file, and the close requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/access/dbtables.h"
#include "tests/indexes/index_window_fixture.h"

namespace {

using zembrit01_testing::IndexWindowTest;

class OpenCloseTest : public IndexWindowTest {
 protected:
  void SetUp() override {
    IndexWindowTest::SetUp();
    const std::string path = folder_.string();
    WriteConfig("[Alias DADOS]\nTYPE=STANDARD\nPATH=" + path +
                "\n[Alias Pequeno]\nTYPE=standard\nPATH=" + path +
                "\n[Alias Remoto]\nTYPE=INTRBASE\n"
                "[Alias Vendas]\nTYPE=STANDARD\nPATH=" + path +
                "\n[Alias Sem Tipo]\nPATH=" + path + "\n");
    MakeForm();
  }
  // Closes the window with "Sair" as the operator does, and lets the request be carried out.
  void ClickSair() {
    form_->BitBtn1->click();
    QApplication::processEvents();
  }
};

TEST_F(OpenCloseTest, OnlyTheExactTypeStandardIsListedInTheSessionsOrder) {
  ShowForm();
  EXPECT_EQ(Lines(form_->dsDatabases), (std::vector<std::string>{"DADOS", "Vendas"}));
  EXPECT_EQ(form_->dsDatabases->ItemIndex(), -1);  // no settings file: nothing remembered
  EXPECT_EQ(form_->PanelText(0), QString());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(OpenCloseTest, TheRememberedAliasIsSelectedWithoutRegardToCase) {
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no file
    int selected;
    const char* panel0;    // after the showing; the previous showing left "Database: Vendas"
  } cases[] = {
      {"same name", "[Main]\r\nDatabase=DADOS\r\n", 0, "Database: DADOS"},
      {"other case", "[main]\r\ndatabase=vendas\r\n", 1, "Database: Vendas"},
      {"no file", nullptr, -1, "Database: Vendas"},
      {"no key", "[Main]\r\nOther=DADOS\r\n", -1, "Database: Vendas"},
      {"removed alias", "[Main]\r\nDatabase=Antigo\r\n", -1, "Database: Vendas"},
      {"not a Standard alias", "[Main]\r\nDatabase=Remoto\r\n", -1, "Database: Vendas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_->SetPanelText(0, QStringLiteral("Database: Vendas"));
    std::filesystem::remove(SettingsFile());
    if (c.settings) WriteSettings(c.settings);
    form_->FRunning = true;
    form_->FCancel = true;
    ShowForm();
    EXPECT_EQ(form_->dsDatabases->ItemIndex(), c.selected);
    EXPECT_EQ(form_->PanelText(0), QString::fromUtf8(c.panel0));
    EXPECT_FALSE(form_->FRunning);
    EXPECT_FALSE(form_->FCancel);
    form_->hide();
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(OpenCloseTest, ASessionFailingPartWayShowsOneErrorBoxAndTheAliasesListedSoFar) {
  WriteSettings("[Main]\r\nDatabase=DADOS\r\n");
  int asked = 0;
  form_->AliasDriverName = [&asked](const std::string& alias) {
    if (++asked == 3) throw engine::EDatabaseError("Nome inválido do alias " + alias);
    return engine::Session().GetAliasDriverName(alias);
  };
  ShowForm();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
  EXPECT_EQ(boxes_.Shown()[0].text, QStringLiteral("Nome inválido do alias Remoto"));
  EXPECT_EQ(Lines(form_->dsDatabases), (std::vector<std::string>{"DADOS"}));
  // The remaining steps did not run: nothing selected, panel 0 untouched.
  EXPECT_EQ(form_->dsDatabases->ItemIndex(), -1);
  EXPECT_EQ(form_->PanelText(0), QString());
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(OpenCloseTest, ClosingStoresTheSelectionAndCreatesTheFileAndItsFolderOnlyThen) {
  // The settings live beside the engine configuration in use.
  const auto nested = tmp_.path() / "config" / "reindexar";
  std::filesystem::create_directories(nested);
  std::filesystem::copy_file(cfgPath_, nested / "engine.cfg");
  ::setenv("REINDEXAR_ENGINE_CFG", (nested / "engine.cfg").c_str(), 1);
  engine::ResetEngineForTests();
  EXPECT_EQ(SettingsFilePath(), (nested / "zembrit.ini").string());
  ShowForm();  // the engine has read its configuration
  // The folder is gone; closing without a selection creates nothing.
  std::filesystem::remove_all(tmp_.path() / "config");
  ClickSair();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "config"));

  // With one, the first close makes the folder and the file.
  ShowForm();
  form_->dsDatabases->SetItemIndex(0);
  ClickSair();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(ReadText(nested / "zembrit.ini"), "[Main]\r\nDatabase=DADOS\r\n");
  EXPECT_EQ(form_->dsDatabases->count(), 0);  // emptied by the closing steps
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(OpenCloseTest, ClosingWithoutSelectionLeavesTheFileByteForByte) {
  const std::string before = "; mine\n[Main]\nDatabase=Antigo\n[Other]\nx=1";
  WriteSettings(before);
  ShowForm();
  ASSERT_EQ(form_->dsDatabases->ItemIndex(), -1);
  ClickSair();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(ReadText(SettingsFile()), before);

  // A selection replaces only the value, and the next showing selects it again.
  ShowForm();
  form_->dsDatabases->SetItemIndex(1);
  form_->Sair1->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ReadText(SettingsFile()), "; mine\n[Main]\nDatabase=Vendas\r\n[Other]\nx=1");
  ShowForm();
  EXPECT_EQ(form_->dsDatabases->ItemIndex(), 1);
}

TEST_F(OpenCloseTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheWindowClosesAllTheSame) {
  std::filesystem::create_directories(SettingsFile());  // a folder where the file should be
  ShowForm();
  form_->dsDatabases->SetItemIndex(0);
  ClickSair();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
  EXPECT_EQ(boxes_.Shown()[0].text,
            QString::fromStdString("Incapaz de gravar para " + SettingsFile().string()));
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->dsDatabases->count(), 0);
}

TEST_F(OpenCloseTest, ACloseRequestDuringARunIsHeldUntilItEndsOrIsWithdrawn) {
  WriteSettings("[Main]\r\nDatabase=DADOS\r\n");
  ShowForm();
  form_->FRunning = true;
  // Any way of closing is refused silently while the run is active.
  form_->close();
  EXPECT_TRUE(form_->isVisible());
  ClickSair();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(form_->CloseRequested());
  EXPECT_EQ(Lines(form_->dsDatabases), (std::vector<std::string>{"DADOS", "Vendas"}));

  // Withdrawn: the end of the run leaves the window open.
  form_->WithdrawCloseRequest();
  form_->FRunning = false;
  form_->CarryOutCloseRequest();
  EXPECT_TRUE(form_->isVisible());

  // Held: the end of the run carries it out.
  form_->FRunning = true;
  ClickSair();
  form_->FRunning = false;
  form_->CarryOutCloseRequest();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->CloseRequested());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(OpenCloseTest, ShownAgainTheWindowKeepsItsPlaceResultsAndCounters) {
  ShowForm();
  // Centred, frame and all, the first time.
  const QPoint centre = form_->screen()->availableGeometry().center();
  EXPECT_LE((form_->frameGeometry().center() - centre).manhattanLength(), 1);
  form_->move(form_->pos() + QPoint(17, 9));
  const QPoint moved = form_->pos();
  form_->dsIndices->addItem(QStringLiteral("CLIENTES.DB: PrimaryKey"));
  form_->SetPanelText(1, QStringLiteral("Verificados: 1/1"));
  ClickSair();
  ShowForm();
  EXPECT_EQ(form_->pos(), moved);
  EXPECT_EQ(form_->dsIndices->count(), 1);
  EXPECT_EQ(form_->PanelText(1), QStringLiteral("Verificados: 1/1"));
  EXPECT_EQ(Lines(form_->dsDatabases), (std::vector<std::string>{"DADOS", "Vendas"}));
}

}  // namespace
