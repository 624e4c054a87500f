// Message boxes: captions and buttons of each kind, answers, and the test seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

#include "platform/box_seam.h"
#include "platform/message_dlg.h"
#include "tests/platform/modal_answer.h"

namespace platform {
namespace {

using testing::WhenModalShown;

// Drives MessageDlg in two ways: against real boxes, which a callback armed beforehand inspects
// and answers from inside the modal loop, and against a BoxSeam, which records the boxes and
// supplies the answers. Captions, button texts and results are compared with the Portuguese texts
// expected for each kind. Button texts are sorted before they are compared, so the order in which
// Qt lists the buttons does not matter.
QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* b : box->buttons()) texts << b->text();
  texts.sort();
  return texts;
}

// Matches the whole text, including the & that marks the shortcut letter, so "Sim" would not find
// "&Sim". Gives null when no button matches, which the caller must check before clicking.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

struct BoxCase {
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  const char* caption;
  QStringList buttonTexts;  // sorted
  const char* press;        // the button pressed
  TModalResult answer;
};

TEST(MessageDlgTest, ShowsEachKindWithItsCaptionAndButtonsAndGivesTheAnswer) {
  // The two confirmation rows differ only in the button pressed, which ties the answer to the
  // click and not to the kind of box.
  const BoxCase cases[] = {
      {TMsgDlgType::mtInformation, mbOK, "Informação", {"OK"}, "OK", mrOk},
      {TMsgDlgType::mtWarning, mbOK, "Aviso", {"OK"}, "OK", mrOk},
      {TMsgDlgType::mtError, mbOK, "Erro", {"OK"}, "OK", mrOk},
      {TMsgDlgType::mtConfirmation, mbYes | mbNo, "Confirmação", {"&Não", "&Sim"}, "&Sim", mrYes},
      {TMsgDlgType::mtConfirmation, mbYes | mbNo, "Confirmação", {"&Não", "&Sim"}, "&Não", mrNo},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.caption + std::string(" / ") + c.press);
    QString seenCaption;
    QString seenText;
    QStringList seenButtons;
    // Must be armed before MessageDlg, which does not return until the box is closed. The locals
    // captured by reference are still alive then, because the box is answered within this pass of
    // the loop.
    WhenModalShown([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      seenCaption = box->windowTitle();
      seenText = box->text();
      seenButtons = ButtonTexts(box);
      QAbstractButton* press = ButtonNamed(box, QString::fromUtf8(c.press));
      // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
      ASSERT_NE(press, nullptr);
      press->click();
    });
    const TModalResult answer = MessageDlg(QStringLiteral("Texto da caixa"), c.type, c.buttons);
    EXPECT_EQ(seenCaption, QString::fromUtf8(c.caption));
    EXPECT_EQ(seenText, QStringLiteral("Texto da caixa"));
    EXPECT_EQ(seenButtons, c.buttonTexts);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(MessageDlgTest, EscapeAnswersNoOnAConfirmationAndOkElsewhere) {
  const std::pair<TMsgDlgType, TMsgDlgButtons> kinds[] = {
      {TMsgDlgType::mtConfirmation, mbYes | mbNo}, {TMsgDlgType::mtInformation, mbOK}};
  for (const auto& [type, buttons] : kinds) {
    // Clicks the button Qt has assigned to Esc, which gives the same answer as the key without
    // sending a key event.
    WhenModalShown([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->escapeButton()->click(); });
    const TModalResult answer = MessageDlg(QStringLiteral("?"), type, buttons);
    // Yes and No together expect mrNo; a box with OK alone expects mrOk.
    EXPECT_EQ(answer, (buttons & mbNo) != 0 ? mrNo : mrOk);
  }
}

TEST(BoxSeamTest, RecordsBoxesInsteadOfShowingThemAndAnswersInTurn) {
  BoxSeam seam;
  // Two answers are queued for four boxes. They are used up in the order given, and the last two
  // boxes fall back to their Esc answers, mrNo and mrOk.
  seam.SetNextAnswer(mrYes);
  seam.SetNextAnswer(mrNo);
  EXPECT_EQ(MessageDlg(QStringLiteral("Primeira?"), TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
  EXPECT_EQ(MessageDlg(QStringLiteral("Segunda?"), TMsgDlgType::mtConfirmation, mbYes | mbNo), mrNo);
  // No answer left: the one Esc gives.
  EXPECT_EQ(MessageDlg(QStringLiteral("Terceira?"), TMsgDlgType::mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(MessageDlg(QStringLiteral("Pronto."), TMsgDlgType::mtInformation, mbOK), mrOk);

  // Boxes are recorded in call order, so index 1 is the second question and index 3 the closing
  // information box.
  ASSERT_EQ(seam.Shown().size(), 4u);
  EXPECT_EQ(seam.Shown()[0].kind, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(seam.Shown()[0].caption, QStringLiteral("Confirmação"));
  EXPECT_EQ(seam.Shown()[1].text, QStringLiteral("Segunda?"));
  EXPECT_EQ(seam.Shown()[3].kind, TMsgDlgType::mtInformation);
  EXPECT_EQ(seam.Shown()[3].caption, QStringLiteral("Informação"));
}

TEST(BoxSeamTest, AnInnerSeamHidesTheOuterUntilItEnds) {
  BoxSeam outer;
  {
    BoxSeam inner;
    MessageDlg(QStringLiteral("dentro"), TMsgDlgType::mtWarning, mbOK);
    EXPECT_EQ(inner.Shown().size(), 1u);
    EXPECT_EQ(BoxSeam::Active(), &inner);
  }
  // The inner seam's destructor has put the outer one back in force.
  EXPECT_EQ(BoxSeam::Active(), &outer);
  MessageDlg(QStringLiteral("fora"), TMsgDlgType::mtWarning, mbOK);
  // Exactly one box: the one shown while the inner seam was active did not reach the outer list.
  ASSERT_EQ(outer.Shown().size(), 1u);
  EXPECT_EQ(outer.Shown()[0].text, QStringLiteral("fora"));
}

}  // namespace
}  // namespace platform
