// The application's set-up: the texts Qt draws itself are in the program's language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

namespace {

// The save dialog, Qt's own widget dialog as the program shows it, speaks Portuguese: its
// title and its accept button.
TEST(Application, QtsOwnDialogTextsAreInPortuguese) {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* accept = buttons->button(QDialogButtonBox::Save);
  if (accept == nullptr) accept = buttons->button(QDialogButtonBox::Open);
  ASSERT_NE(accept, nullptr);
  EXPECT_EQ(accept->text().toStdString(), "&Salvar");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As").toStdString(), "Salvar como");
}

}  // namespace
