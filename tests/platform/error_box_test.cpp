// The standard error box and the guard around event handlers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <stdexcept>

#include "platform/box_seam.h"
#include "platform/error_box.h"
#include "rtl/exceptions.h"
#include "tests/platform/modal_answer.h"

namespace platform {
namespace {

// Checks the error box twice over: once as a real modal message box, read and dismissed from
// inside its own event loop, and then through BoxSeam, which records what RunGuarded and Guarded
// would show. The guard tests throw from small handlers and count what runs afterwards, so an
// exception that escaped the guard would fail the test.
TEST(ErrorBoxTest, ShowsTheMessageUnderTheProgramNameWithOneOkButton) {
  QString caption;
  QString text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  testing::WhenModalShown([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    // ShowException blocks in the box's event loop, so this click is what lets it return. The
    // values are copied out before it, because the box is not to be read once it has closed.
    box->buttons().front()->click();
  });
  ShowException(rtl::Exception("Tabela não encontrada"));
  EXPECT_EQ(caption, QStringLiteral("reindexar"));
  EXPECT_EQ(text, QStringLiteral("Tabela não encontrada"));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
}


TEST(RunGuardedTest, ShowsWhatAHandlerRaisesExceptEAbortAndTheProgramGoesOn) {
  BoxSeam seam;
  int after = 0;
  RunGuarded([] { throw rtl::EInOutError("Erro de escrita"); });
  ++after;
  RunGuarded([] { throw std::runtime_error("falha qualquer"); });
  ++after;
  // Abort is the silent case: it ends the handler but adds no box, hence four guarded calls and
  // two recorded boxes.
  RunGuarded([] { rtl::Abort(); });
  ++after;
  bool ran = false;
  RunGuarded([&] { ran = true; });
  ++after;

  EXPECT_EQ(after, 4);
  EXPECT_TRUE(ran);
  ASSERT_EQ(seam.Shown().size(), 2u);
  EXPECT_EQ(seam.Shown()[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(seam.Shown()[0].caption, QStringLiteral("reindexar"));
  EXPECT_EQ(seam.Shown()[0].text, QStringLiteral("Erro de escrita"));
  EXPECT_EQ(seam.Shown()[1].text, QStringLiteral("falha qualquer"));
}

struct Handlers {
  int calls = 0;
  void Fails() {
    ++calls;
    throw rtl::Exception("falhou");
  }
};

TEST(RunGuardedTest, AGuardedSlotRunsTheMethodAndShowsItsError) {
  BoxSeam seam;
  Handlers handlers;
  // The slot works on this very object, so two calls leave handlers.calls at 2 and record two
  // boxes.
  auto slot = Guarded(&handlers, &Handlers::Fails);
  slot();
  slot();
  EXPECT_EQ(handlers.calls, 2);
  ASSERT_EQ(seam.Shown().size(), 2u);
  EXPECT_EQ(seam.Shown()[1].text, QStringLiteral("falhou"));
}

}  // namespace
}  // namespace platform
