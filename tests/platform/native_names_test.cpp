// Names of any bytes: how they are shown, and their bytes kept by the widgets that show them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <string>

#include "platform/native_names.h"

namespace platform {
namespace {

TEST(ShownTextTest, ValidUtf8IsDecodedAndEveryOtherByteShowsAsItsLatin1Character) {
  struct Case {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"", ""},
      {"CLIENTES.DB", "CLIENTES.DB"},
      {"relat\xC3\xB3rios", "relatórios"},                 // UTF-8
      {"relat\xF3rios", "relatórios"},                     // Latin-1
      {"A pasta n\xC3\xA3o: /dados/relat\xF3rios", "A pasta não: /dados/relatórios"},  // both
      {"fim\xC3", "fimÃ"},                                 // a sequence cut at the end
      {"\xC0\xAF", "À¯"},                                  // an overlong form
      {"\xED\xA0\x80", "í\u00A0\u0080"},                   // a surrogate
      {"\xF4\x90\x80\x80", "ô\u0090\u0080\u0080"},         // past U+10FFFF
      {"\x80z", "\u0080z"},                                // a stray continuation byte
      {"\xF0\x9F\x93\x81", "\U0001F4C1"},                  // four bytes, valid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.bytes), c.shown) << c.bytes;
  }
}

TEST(NativeNamesTest, ListsAndEditsGiveBackTheBytesTheyWereGiven) {
  const std::string latin1 = "relat\xF3rios";
  const std::string utf8 = "relat\xC3\xB3rios";  // shown alike, but another name
  QComboBox combo;
  AddName(&combo, latin1);
  AddName(&combo, utf8);
  EXPECT_EQ(SelectedName(&combo), latin1);  // the first item is selected when added
  combo.setCurrentIndex(1);
  EXPECT_EQ(SelectedName(&combo), utf8);
  EXPECT_EQ(combo.itemText(0), combo.itemText(1));
  combo.setCurrentIndex(-1);
  EXPECT_EQ(SelectedName(&combo), "");

  QLineEdit edit(QStringLiteral(" "));
  EXPECT_EQ(NameOf(&edit), " ");  // the text it was made with
  SetName(&edit, "/dados/" + latin1);
  EXPECT_EQ(edit.text(), "/dados/relatórios");
  EXPECT_EQ(NameOf(&edit), "/dados/" + latin1);
  edit.setText(QStringLiteral("outro"));  // text set without bytes stands for itself
  EXPECT_EQ(NameOf(&edit), "outro");

  QListWidget list;
  AddName(&list, latin1);
  AddName(&list, utf8);
  list.addItem(QStringLiteral("Preços"));  // a line without bytes stands for its text
  EXPECT_EQ(list.item(0)->text(), list.item(1)->text());
  EXPECT_EQ(NameOf(list.item(0)), latin1);
  EXPECT_EQ(NameOf(list.item(1)), utf8);
  EXPECT_EQ(NameOf(list.item(2)), "Pre\xC3\xA7os");
}

TEST(NativeNamesTest, APathFromAFileDialogKeepsTheBytesOfTheFolderItWasOpenedIn) {
  const std::string folder = "/dados/relat\xF3rios/";
  const QString shown = QStringLiteral("/dados/relatórios/");
  struct Case {
    const char* what;
    QString path;
    QString shownFolder;
    std::string folder;
    std::string bytes;
  } cases[] = {
      {"a file in the folder", "/dados/relatórios/_index.ini", shown, folder,
       folder + "_index.ini"},
      {"a typed name in UTF-8", "/dados/relatórios/índices.sql", shown, folder,
       folder + "\xC3\xADndices.sql"},
      {"a subfolder of it", "/dados/relatórios/velhos/a.ini", shown, folder,
       folder + "velhos/a.ini"},
      {"the folder itself", "/dados/relatórios", shown, folder, "/dados/relat\xF3rios"},
      {"another folder", "/dados/outros/a.ini", shown, folder, "/dados/outros/a.ini"},
      {"a folder whose name begins alike", "/dados/relatóriosX/a.ini", "/dados/relatórios",
       "/dados/relat\xF3rios", "/dados/relat\xC3\xB3riosX/a.ini"},
      {"folders named without their separators", "/dados/relatórios/a.ini",
       "/dados/relatórios", "/dados/relat\xF3rios", folder + "a.ini"},
      {"shown through a link elsewhere", "/tmp/l/relatórios/a.ini", "/tmp/l/relatórios/", folder,
       folder + "a.ini"},
      {"no folder known", "/dados/relatórios/a.ini", "", "", "/dados/relat\xC3\xB3rios/a.ini"},
      {"the root", "/a.ini", "/", "/", "/a.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathBytes(c.path, c.shownFolder, c.folder), c.bytes) << c.what;
  }
}

}  // namespace
}  // namespace platform
