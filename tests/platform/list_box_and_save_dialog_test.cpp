// The list box that keeps its selection, and the file name the save dialog gives for a name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "platform/list_box.h"
#include "platform/native_names.h"
#include "platform/save_dialog.h"
#include "tests/platform/modal_answer.h"

namespace {

// Exercises the list box with synthetic mouse and key events, and the save dialog at three depths:
// the pure name rule in ChosenFileName, TSaveDialog answered by a seam, and the real dialog
// answered from inside its modal loop. The list fixture counts Click signals to tell the
// operator's changes from the program's. The last test uses real folders on disk, as the bytes of
// a folder's name must survive the trip through Qt's text.
class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.addItems({QStringLiteral("DADOS"), QStringLiteral("Vendas")});
    list_.SetItemHeight(13);
    list_.resize(150, 200);
    list_.show();
    QObject::connect(&list_, &platform::TListBox::Click, [this] { ++clicks_; });
    QApplication::processEvents();
  }
  // Events go straight to the viewport, whose coordinates `at` uses. The press carries the left
  // button as held and the release carries none, as in a real click.
  void Press(const QPoint& at, Qt::KeyboardModifiers shift) {
    QMouseEvent press(QEvent::MouseButtonPress, at, list_.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, shift);
    QApplication::sendEvent(list_.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list_.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, shift);
    QApplication::sendEvent(list_.viewport(), &release);
  }
  // The rectangle exists only for a laid-out list, which is why SetUp shows it and processes
  // events first.
  QPoint On(int row) const { return list_.visualItemRect(list_.item(row)).center(); }

  platform::TListBox list_;
  int clicks_ = 0;
};

TEST_F(ListBoxTest, TheOperatorSelectsALineButCannotClearTheSelection) {
  Press(On(1), Qt::NoModifier);
  EXPECT_EQ(list_.ItemIndex(), 1);
  EXPECT_EQ(clicks_, 1);
  Press(On(1), Qt::ControlModifier);  // Ctrl on the selected line
  EXPECT_EQ(list_.ItemIndex(), 1);
  // This press falls on blank space below the last line. With 13-pixel rows starting at 0, row 1
  // ends at 25 and the press lands at 55; the selection must stay on row 1.
  Press(QPoint(20, list_.visualItemRect(list_.item(1)).bottom() + 30), Qt::NoModifier);
  EXPECT_EQ(list_.ItemIndex(), 1);
  EXPECT_EQ(list_.visualItemRect(list_.item(0)).height(), 13);
  EXPECT_EQ(list_.ItemAtPos(On(0)), 0);
  // Height 150 is inside the 200-pixel list but past its two 13-pixel rows, so no line is there.
  EXPECT_EQ(list_.ItemAtPos(QPoint(20, 150)), -1);

  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&list_, &up);
  EXPECT_EQ(list_.ItemIndex(), 0);
  EXPECT_EQ(clicks_, 2);  // the keyboard changes the selection as the operator's click does
}

TEST_F(ListBoxTest, TheProgramSetsOrClearsTheSelectionWithoutAClick) {
  list_.SetItemIndex(1);
  EXPECT_EQ(list_.ItemIndex(), 1);
  list_.SetItemIndex(-1);
  EXPECT_EQ(list_.ItemIndex(), -1);
  // Index 7 is past the two lines: it selects nothing, and is not pulled back to the last line.
  list_.SetItemIndex(7);
  EXPECT_EQ(list_.ItemIndex(), -1);
  EXPECT_EQ(clicks_, 0);
}

TEST(SaveDialogName, ANameTypedWithoutFolderOrExtensionGetsTheInitialFolderAndTheDefaultOne) {
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"_index", "/srv/dados/_index.ini"},
      {"_index.ini", "/srv/dados/_index.ini"},
      {"indices.txt", "/srv/dados/indices.txt"},
      {"sub/copia", "/srv/dados/sub/copia.ini"},
      {"/tmp/outro", "/tmp/outro.ini"},
      {"/tmp/outro.sql", "/tmp/outro.sql"},
  };
  // The two rules apply separately: "_index" gains both folder and extension, "/tmp/outro" is
  // absolute and gains only ".ini", and "indices.txt" keeps its own extension and gains only the
  // folder.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ChosenFileName(QString::fromUtf8(c.typed), QStringLiteral("/srv/dados/"),
                                       QStringLiteral("ini")),
              QString::fromUtf8(c.expected))
        << c.typed;
  }
}

TEST(SaveDialogName, TheSeamRecordsEachRunAndAnswersInTurn) {
  platform::SaveDialogSeam seam;
  platform::TSaveDialog dialog;
  dialog.InitialDir = "/srv/dados/";
  dialog.FileName = QStringLiteral("_index");
  dialog.DefaultExt = QStringLiteral("ini");
  // Two answers are queued for three runs, so the third finds the queue empty.
  seam.SetNextChoice();
  seam.SetNextCancel();
  EXPECT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.FileName, QStringLiteral("/srv/dados/_index.ini"));
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_FALSE(dialog.Execute(nullptr));  // nothing queued: cancelled
  ASSERT_EQ(seam.Shown().size(), 3u);
  EXPECT_EQ(seam.Shown()[0].fileName, QStringLiteral("_index"));
  // An accepted run writes the full name back into FileName, so the second run starts from that
  // name and not from "_index".
  EXPECT_EQ(seam.Shown()[1].fileName, QStringLiteral("/srv/dados/_index.ini"));
}

TEST(SaveDialogName, TheRealDialogOpensInAFolderWhoseNameIsNotUtf8AndGivesItsBytes) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string root = tmp.path().toStdString();  // made by Qt: its name is UTF-8
  // Qt cannot remove an entry whose name is not UTF-8: the test removes its folders itself.
  struct RemovedAtEnd {
    std::string path;
    // Declared after `tmp`, so it is destroyed first and empties the folder before QTemporaryDir
    // tries to. The error_code overload keeps a failed removal from throwing out of a destructor.
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removed{root};
  for (const char* name : {"relat\xF3rios", "relat\xC3\xB3rios"}) {  // Latin-1, then UTF-8
    SCOPED_TRACE(name);
    const std::string folder = root + "/" + name + "/";
    std::filesystem::create_directory(folder);
    platform::TSaveDialog dialog;
    dialog.InitialDir = folder;
    dialog.FileName = QStringLiteral("_index");
    dialog.DefaultExt = QStringLiteral("ini");
    QString shownDir;
    // Must be arranged before Execute, which does not return until the dialog is closed.
    platform::testing::WhenModalShown([&](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr);
      shownDir = files->directory().path();
      // accept is a protected member of QFileDialog, so it is called by name through the
      // meta-object.
      QMetaObject::invokeMethod(files, "accept");
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    // The folder is shown under its own name, and the chosen file lies in it.
    EXPECT_TRUE(shownDir.endsWith(QStringLiteral("/relatórios"))) << shownDir.toStdString();
    // FilePath carries the folder's own bytes, while FileName carries the text shown, which is the
    // same for both folders.
    EXPECT_EQ(dialog.FilePath, folder + "_index.ini");
    EXPECT_TRUE(dialog.FileName.endsWith(QStringLiteral("/relatórios/_index.ini")));
    // What was made to show it is gone; the folder is left as it was.
    const std::string shownBytes = QFile::encodeName(shownDir).toStdString();
    // The UTF-8 folder is shown under its real path, which must of course remain. For the Latin-1
    // folder the shown path encodes to other bytes, and that path must no longer exist.
    if (shownBytes + "/" != folder) {
      EXPECT_FALSE(std::filesystem::exists(shownBytes));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

}  // namespace
