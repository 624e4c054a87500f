// Names of any bytes in the main window: a folder, a table and an alias named in Latin-1 are
// shown decoded, and their bytes reach the engine unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/native_names.h"
#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

class MainWindowNamesTest : public MainWindowTest {};

TEST_F(MainWindowNamesTest, ALatin1FolderTableAndAliasAreShownPickedLocatedAndVerified) {
  const std::string folder = Folder("relat\xF3rios");      // "relatórios" in Latin-1
  const std::string latin1Table = "VENDAS\xC7.DB";         // "VENDASÇ.DB"
  // Written under a plain name and renamed, as a table copied from an older system arrives.
  WriteTable(folder + "/VENDAS.DB", 4);
  std::filesystem::rename(folder + "/VENDAS.DB", folder + "/" + latin1Table);
  WriteTable(folder + "/Pre\xC3\xA7os.db", 2);              // "Preços.db" in UTF-8
  ConfigureAliases({{"RELAT\xD3RIOS", folder}, {"DADOS", Folder("dados")}});

  TfrmReindexar& form = MakeForm();
  EXPECT_EQ(Items(form.AliasCombo), (QStringList{"RELATÓRIOS", "DADOS"}));
  PickAlias(QStringLiteral("RELATÓRIOS"));
  EXPECT_EQ(Items(form.TableCombo), (QStringList{"Preços.db", "VENDASÇ.DB"}));
  PickTable(QStringLiteral("VENDASÇ.DB"));

  EXPECT_EQ(form.TableLocation(), folder + "/" + latin1Table);
  EXPECT_EQ(form.TableLocEdit->text(), platform::ShownText(folder) + "/VENDASÇ.DB");
  EXPECT_EQ(form.FieldsLB->text(), "3");
  EXPECT_EQ(form.TabLvlLB->text(), "7");

  // The verification reaches the same file through the kept bytes.
  form.VerifyBtn->click();
  EXPECT_TRUE(form.MessageLB->text().startsWith(QStringLiteral("Verificado com Sucesso")))
      << form.MessageLB->text().toStdString();
  form.RebuildBtn->click();
  EXPECT_EQ(form.MessageLB->text(), QStringLiteral("Reorganizado com Sucesso."));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + latin1Table));
  PickTable(QStringLiteral("VENDASÇ.DB"));
  EXPECT_EQ(form.FieldsLB->text(), "3");

  // The UTF-8 name beside it is found as well.
  PickTable(QStringLiteral("Preços.db"));
  EXPECT_EQ(form.TableLocation(), folder + "/Pre\xC3\xA7os.db");
  EXPECT_EQ(form.FieldsLB->text(), "3");
  EXPECT_TRUE(boxes_.Shown().empty());
}

}  // namespace
}  // namespace repair::testing
