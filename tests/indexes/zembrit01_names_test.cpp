// Names of any bytes in the index window: an alias, its folder and its table named in Latin-1
// are shown decoded, and every action reaches them through their own bytes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/native_names.h"
#include "platform/save_dialog.h"
#include "platform/shell.h"
#include "tests/indexes/index_runs_fixture.h"

namespace {

using engine::testing::MakeItems;
using Texts = std::vector<std::string>;
using zembrit01_testing::Entries;

const std::string kLatin1Alias = "RELAT\xD3RIOS";       // "RELATÓRIOS" in Latin-1
const std::string kUtf8Alias = "RELAT\xC3\x93RIOS";     // shown alike, another alias
const std::string kLatin1Table = "VENDAS\xC7.DB";       // "VENDASÇ.DB" in Latin-1

class IndexWindowNamesTest : public zembrit01_testing::IndexRunsTest {
 protected:
  void SetUp() override {
    IndexRunsTest::SetUp();
    // The Latin-1 alias's folder is the fixture's folder; the UTF-8 one has a folder of its own
    // whose name shows alike.
    folder_ = tmp_.path() / "relat\xF3rios";
    utf8Folder_ = tmp_.path() / "relat\xC3\xB3rios";
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(utf8Folder_);
    WriteConfig("[Alias " + kUtf8Alias + "]\nTYPE=STANDARD\nPATH=" + utf8Folder_.string() +
                "\n[Alias " + kLatin1Alias + "]\nTYPE=STANDARD\nPATH=" + folder_.string() +
                "\n");
    // Written under a plain name and renamed, table and index files alike, as a table copied
    // from an older system arrives.
    MakeItems(Table("VENDAS.DB"), {7, true, 20});
    AddIndex("VENDAS.DB", "ByNameCity", "Name;City");
    for (const std::string& file : engine::testing::FilesIn(folder_)) {
      std::filesystem::rename(folder_ / file, folder_ / ("VENDAS\xC7" + file.substr(6)));
    }
  }
  // The folder as the alias's PATH names it, with its separator.
  std::string FolderPath() const { return folder_.string() + "/"; }

  std::filesystem::path utf8Folder_;
  platform::SaveDialogSeam dialogs_;
  platform::ShellSeam shell_;
};

TEST_F(IndexWindowNamesTest, TheAliasIsListedShownAndRememberedByItsBytes) {
  MakeForm();
  ShowForm();
  EXPECT_EQ(Lines(form_->dsDatabases), (Texts{kUtf8Alias, kLatin1Alias}));
  EXPECT_EQ(form_->dsDatabases->item(0)->text(), QStringLiteral("RELATÓRIOS"));
  EXPECT_EQ(form_->dsDatabases->item(1)->text(), QStringLiteral("RELATÓRIOS"));

  // The second of two aliases that show alike, selected, closed and shown again.
  form_->dsDatabases->SetItemIndex(1);
  form_->dsDatabasesClick();
  EXPECT_EQ(form_->PanelText(TfrmReindexar1::kPanelDatabase), QStringLiteral("Database: RELATÓRIOS"));
  form_->BitBtn1->click();
  QApplication::processEvents();
  ASSERT_FALSE(form_->isVisible());
  EXPECT_EQ(ReadText(SettingsFile()), "[Main]\r\nDatabase=" + kLatin1Alias + "\r\n");
  ShowForm();
  EXPECT_EQ(form_->dsDatabases->ItemIndex(), 1);
  EXPECT_EQ(form_->SelectedAlias(), kLatin1Alias);

  // An alias remembered under another case of its shown name is still found.
  form_->BitBtn1->click();
  QApplication::processEvents();
  WriteSettings("[Main]\r\nDatabase=relat\xC3\xB3rios\r\n");
  ShowForm();
  EXPECT_EQ(form_->SelectedAlias(), kUtf8Alias);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(IndexWindowNamesTest, TheRunsReachTheTableThroughItsBytesAndTickItsIndexes) {
  ShowOn(kLatin1Alias);
  EXPECT_EQ(form_->PanelText(TfrmReindexar1::kPanelDatabase), QStringLiteral("Database: RELATÓRIOS"));
  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Boxes(), (Texts{"Confirmação: Confirma verificação dos índices de \"RELATÓRIOS\" ?",
                            "Informação: Verificação concluída!"}));
  EXPECT_EQ(Entries(form_->dsIndices),
            (Texts{"+" + kLatin1Table + ".PrimaryKey", "+" + kLatin1Table + ".ByNameCity"}));
  EXPECT_EQ(form_->dsIndices->item(0)->text(), QStringLiteral("VENDASÇ.DB.PrimaryKey"));
  EXPECT_EQ(Panels(), (Texts{"Verificados: 2/2", "Erros: 0", "Reindexados: 0"}));

  // Rebuilt in place: the secondary index dropped and added again under the table's own
  // name; the add of the sound primary index is asked all the same, and refused.
  const Texts files = engine::testing::FilesIn(folder_);
  boxes_.Clear();
  RunConfirmed(form_->btReindexar);
  EXPECT_EQ(Boxes(), (Texts{"Confirmação: Confirma Reindexação Completa de \"RELATÓRIOS\" ?",
                            "Informação: Reindexação concluída!"}));
  EXPECT_EQ(Entries(form_->dsReindexados),
            (Texts{"-" + kLatin1Table + ".PrimaryKey", "+" + kLatin1Table + ".ByNameCity"}));
  EXPECT_EQ(Panels(), (Texts{"Verificados: 2/2", "Erros: 1", "Reindexados: 1"}));
  EXPECT_EQ(engine::testing::FilesIn(folder_), files);
  boxes_.Clear();
  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Entries(form_->dsIndices),
            (Texts{"+" + kLatin1Table + ".PrimaryKey", "+" + kLatin1Table + ".ByNameCity"}));
  EXPECT_EQ(engine::testing::FilesIn(utf8Folder_), Texts{});
}

TEST_F(IndexWindowNamesTest, SalvaIndicesAndTheSqlScriptAreWrittenIntoTheAliasFolder) {
  ShowOn(kLatin1Alias);
  const std::string section = "[" + kLatin1Table + "]\r\n";

  dialogs_.SetNextChoice();
  form_->Salvandices1->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].initialDir, platform::ShownText(FolderPath()));
  EXPECT_EQ(ReadText(IndexFile()),
            section + "PrimaryKey=(Code) [ixPrimary,ixUnique]\r\nByNameCity=(Name;City) []\r\n");

  // A second time the question names the file as shown, and "Sim" writes into it.
  dialogs_.SetNextChoice();
  boxes_.SetNextAnswer(platform::mrYes);
  form_->Salvandices1->trigger();
  EXPECT_EQ(Boxes(), Texts{"Confirmação: Arquivo " + platform::ShownText(FolderPath()).toStdString() +
                           "_index.ini já existe. Regravar ?"});

  // A name typed in UTF-8 lands beside it, under those bytes.
  dialogs_.SetNextChoice(QStringLiteral("índices.sql"));
  form_->GeraIndicesSQL1->trigger();
  EXPECT_EQ(ReadText(folder_ / "\xC3\xADndices.sql"),
            "CREATE INDEX ByNameCity ON \"" + kLatin1Table + "\" (Name,City);\r\n");
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(engine::testing::FilesIn(utf8Folder_), Texts{});
}

TEST_F(IndexWindowNamesTest, ExplorarHandsTheFolderBytesAsTheFileUrl) {
  ShowOn(kLatin1Alias);
  form_->Explorar1->trigger();
  ASSERT_EQ(shell_.Opened().size(), 1u);
  const QUrl url = shell_.Opened()[0];
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_EQ(url.toEncoded().toStdString(), "file://" + tmp_.path().string() + "/relat%F3rios/");
  EXPECT_TRUE(boxes_.Shown().empty());
}

}  // namespace
