// The alias list's right click and the alias menu: "&Explorar", "&Salva Índices" and, with no
// alias selected, all three actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/save_dialog.h"
#include "platform/shell.h"
#include "tests/indexes/index_window_fixture.h"

namespace {

using engine::testing::MakeItems;
using zembrit01_testing::IndexWindowTest;

// Drives the alias list with synthetic mouse events and triggers the menu's actions directly, on a
// form that lists two aliases sharing one temporary folder. The save dialog, the desktop and the
// message boxes are stood in for by seams: a test queues the next choice or answer, triggers an
// action, then reads what was recorded and what lies on disk. The records add up over a test, so
// later checks count on from earlier ones. The configuration is written before the form is made
// and shown, so rows 0 and 1 exist when a test body starts.
class AliasMenuTest : public IndexWindowTest {
 protected:
  // Both aliases point at the fixture's folder, so either row leads to the same files. The tests
  // use row numbers 0 and 1 and BelowLastItem() takes row 1 as the last, so another alias here
  // would shift them.
  void SetUp() override {
    IndexWindowTest::SetUp();
    const std::string path = folder_.string();
    WriteConfig("[Alias DADOS]\nTYPE=STANDARD\nPATH=" + path +
                "\n[Alias Vendas]\nTYPE=STANDARD\nPATH=" + path + "\n");
    MakeForm();
    ShowForm();
  }
  // An item view receives its mouse events through the viewport, so the events go there and the
  // point is in viewport coordinates. sendEvent delivers at once; processEvents then runs whatever
  // the handlers posted.
  void Press(Qt::MouseButton button, const QPoint& at) {
    QWidget* viewport = form_->dsDatabases->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // In a Qt mouse event the held buttons are those left after the event, hence NoButton on the
    // release while the press repeats its own button.
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    QApplication::processEvents();
  }
  // visualItemRect answers in viewport coordinates, the same ones Press() expects.
  QPoint OnItem(int row) const {
    return form_->dsDatabases->visualItemRect(form_->dsDatabases->item(row)).center();
  }
  // A point 40 pixels under row 1, where no item lies as long as the list holds two rows.
  QPoint BelowLastItem() const {
    return QPoint(20, form_->dsDatabases->visualItemRect(form_->dsDatabases->item(1)).bottom() +
                          40);
  }

  platform::SaveDialogSeam dialogs_;
  platform::ShellSeam shell_;
};

TEST_F(AliasMenuTest, ARightClickSelectsTheItemUnderThePointerAndBringsUpTheMenuThere) {
  struct Case {
    const char* what;
    Qt::MouseButton button;
    bool onSecondItem;  // else below the last item
    // -1 stands for no selection, before and after.
    int selectedBefore;
    int selectedAfter;
    bool menu;
  } cases[] = {
      {"right on an item", Qt::RightButton, true, 0, 1, true},
      {"right below the last item, with a selection", Qt::RightButton, false, 0, 0, true},
      {"right below the last item, without one", Qt::RightButton, false, -1, -1, true},
      {"left on an item selects", Qt::LeftButton, true, 0, 1, false},
      {"left below the last item clears nothing", Qt::LeftButton, false, 0, 0, false},
      {"middle on an item", Qt::MiddleButton, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_->dsDatabases->SetItemIndex(c.selectedBefore);
    // Set after the selection, so the marker text survives unless the click itself rewrites the
    // panel.
    form_->SetPanelText(0, QStringLiteral("Database: before"));
    const QPoint at = c.onSecondItem ? OnItem(1) : BelowLastItem();
    Press(c.button, at);
    EXPECT_EQ(form_->dsDatabases->ItemIndex(), c.selectedAfter);
    // The panel is rewritten when the menu comes up over a selected alias, even an unchanged one,
    // or when the click moves the selection. A right click below the items with row 0 selected
    // names row 0; a left click there (0 to 0, no menu) leaves "before", and so does a right click
    // with nothing selected.
    const QString panel = c.selectedAfter >= 0 && (c.menu || c.selectedAfter != c.selectedBefore)
                              ? QStringLiteral("Database: ") +
                                    form_->dsDatabases->item(c.selectedAfter)->text()
                              : QStringLiteral("Database: before");
    EXPECT_EQ(form_->PanelText(0), panel);
    EXPECT_EQ(form_->PopupMenu1->isVisible(), c.menu);
    if (c.menu) {
      EXPECT_EQ(form_->PopupMenu1->pos(), form_->dsDatabases->viewport()->mapToGlobal(at));
      // Hidden again so that the next case's visibility check sees only its own click.
      form_->PopupMenu1->hide();
    }
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(AliasMenuTest, TheThreeActionsDoNothingWithoutASelectedAlias) {
  // The form starts with no alias selected; without that the test would prove nothing.
  ASSERT_EQ(form_->dsDatabases->ItemIndex(), -1);
  const auto before = engine::testing::FilesIn(folder_);
  for (QAction* action : {form_->Explorar1, form_->Salvandices1, form_->GeraIndicesSQL1}) {
    SCOPED_TRACE(action->objectName().toStdString());
    // A choice is queued although no dialog is expected: if an action did open one, it would be
    // accepted and the file written would show in the folder listing.
    dialogs_.SetNextChoice();
    action->trigger();
  }
  EXPECT_TRUE(shell_.Opened().empty());
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(engine::testing::FilesIn(folder_), before);
}

TEST_F(AliasMenuTest, ExplorarHandsTheAliasFolderToTheDesktopAsAFileUrl) {
  form_->dsDatabases->SetItemIndex(1);
  form_->Explorar1->trigger();
  ASSERT_EQ(shell_.Opened().size(), 1u);
  const QUrl url = shell_.Opened()[0];
  EXPECT_EQ(url.scheme(), QStringLiteral("file"));
  // The path ends in a slash although PATH in the configuration has none.
  EXPECT_EQ(url.toLocalFile(), QString::fromStdString(folder_.string() + "/"));
}

TEST_F(AliasMenuTest, ExplorarAndSalvaIndicesOfAnAliasTheEngineNoLongerKnowsShowTheError) {
  // Added to the list widget alone, so the row can be selected while the engine's configuration
  // has no such alias.
  form_->dsDatabases->addItem(QStringLiteral("Sumido"));
  form_->dsDatabases->SetItemIndex(2);
  dialogs_.SetNextChoice();
  form_->Explorar1->trigger();
  form_->Salvandices1->trigger();
  EXPECT_TRUE(shell_.Opened().empty());
  EXPECT_TRUE(dialogs_.Shown().empty());
  // One box for each action, and the error comes before the save dialog, which is not shown at
  // all.
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  for (const auto& box : boxes_.Shown()) {
    EXPECT_EQ(box.kind, platform::TMsgDlgType::mtError);
    // Compared with the engine's own text for the code, so rewording that message does not break
    // the test.
    EXPECT_EQ(box.text, QString::fromUtf8(
                            engine::EDBEngineError(engine::DBIERR_UNKNOWNDB).what()));
  }
}

TEST_F(AliasMenuTest, SalvaIndicesProposesTheIndexFileAndAsksBeforeWritingIntoOne) {
  MakeItems(Table("A.DB"), {7, true});
  // A section for another table, with CRLF line ends, to tell writing into the file from replacing
  // it.
  const std::string before = "[OTHER.DB]\r\nKept=(X) []\r\n";
  WriteIndexFile(before);
  form_->dsDatabases->SetItemIndex(0);

  // The dialog as the action sets it up; cancelled, nothing is asked or written.
  dialogs_.SetNextCancel();
  form_->Salvandices1->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  const platform::ShownSaveDialog& shown = dialogs_.Shown()[0];
  EXPECT_EQ(shown.initialDir, QString::fromStdString(folder_.string() + "/"));
  // Proposed without an extension; the default one completes it to the "_index.ini" that the
  // question names below.
  EXPECT_EQ(shown.fileName, QStringLiteral("_index"));
  EXPECT_EQ(shown.defaultExt, QStringLiteral("ini"));
  EXPECT_EQ(shown.filter, QStringLiteral("Arquivo INI (*.ini)|*.ini|Arquivo Texto (*.txt)|*.txt|"
                                         "Todos os Arquivos (*.*)|*.*"));
  EXPECT_EQ(shown.filterIndex, 1);
  EXPECT_TRUE(boxes_.Shown().empty());

  // The proposed name accepted: the question names the file with its full path. "Não" leaves
  // the file byte for byte.
  const QString question = QStringLiteral("Arquivo ") +
                           QString::fromStdString(folder_.string() + "/_index.ini") +
                           QStringLiteral(" já existe. Regravar ?");
  dialogs_.SetNextChoice();
  boxes_.SetNextAnswer(platform::mrNo);
  form_->Salvandices1->trigger();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtConfirmation);
  EXPECT_EQ(boxes_.Shown()[0].text, question);
  EXPECT_EQ(ReadText(IndexFile()), before);

  // "Sim" writes into the file without emptying it, and no message follows.
  dialogs_.SetNextChoice();
  boxes_.SetNextAnswer(platform::mrYes);
  form_->Salvandices1->trigger();
  // The count includes the box answered "Não" before, so this question is the second.
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[1].text, question);
  // The table's section lands behind the old one, which keeps its bytes.
  EXPECT_EQ(ReadText(IndexFile()), before + "[A.DB]\r\nPrimaryKey=(Code) [ixPrimary,ixUnique]\r\n");

  // A new file is written without a question.
  dialogs_.SetNextChoice(QStringLiteral("copia"));
  form_->Salvandices1->trigger();
  // Still two, so neither a question nor a closing message came up. "copia" was typed bare and
  // became copia.ini through the default extension.
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(ReadText(folder_ / "copia.ini"), "[A.DB]\r\nPrimaryKey=(Code) [ixPrimary,ixUnique]\r\n");
}

}  // namespace
