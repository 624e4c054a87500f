// The main window at the keyboard: where the focus is when it opens, and the keys that press
// a focused button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

class MainWindowKeyboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteConfig("");
  }

  static void Type(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
};

TEST_F(MainWindowKeyboardTest, TheWindowOpensWithTheFocusOnSair) {
  TfrmReindexar& form = MakeForm();
  form.show();
  form.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(form.focusWidget(), form.ExitBtn);
  EXPECT_EQ(QApplication::focusWidget(), form.ExitBtn);
}

TEST_F(MainWindowKeyboardTest, ReturnEnterAndSpacePressTheFocusedButton) {
  const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
  for (Qt::Key key : keys) {
    SCOPED_TRACE(key);
    TfrmReindexar& form = MakeForm();
    form.show();
    // "Localizar Tabela" and "Reindexação dos Indices" (with no index window to open) leave
    // the window as it is; "Sair" closes it.
    for (QPushButton* button : {form.BitBtn1, form.BitBtn3, form.ExitBtn}) {
      SCOPED_TRACE(button->objectName().toStdString());
      int clicks = 0;
      QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
      button->setFocus();
      Type(button, key);
      EXPECT_EQ(clicks, 1);
    }
    EXPECT_FALSE(form.isVisible());
    CloseForm();
  }
  // A key that is not one of them presses nothing.
  TfrmReindexar& form = MakeForm();
  form.show();
  int clicks = 0;
  QObject::connect(form.ExitBtn, &QPushButton::clicked, [&clicks] { ++clicks; });
  form.ExitBtn->setFocus();
  Type(form.ExitBtn, Qt::Key_A);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace repair::testing
