/*
 * Shows a message box with Portuguese captions and buttons and turns the button clicked into a
 * TModalResult. While a BoxSeam is active it receives the box instead, and no Qt window is built;
 * both ways share the same escape answer.
 */
#include "platform/message_dlg.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/box_seam.h"

namespace platform {

QString MsgDlgCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Aviso");
    case TMsgDlgType::mtError: return QStringLiteral("Erro");
    case TMsgDlgType::mtInformation: return QStringLiteral("Informação");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirmação");
  }
  return {};
}

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  const TModalResult escapeAnswer = (buttons & mbNo) != 0 ? mrNo : mrOk;
  if (BoxSeam* seam = BoxSeam::Active()) {
    return seam->Answer({type, MsgDlgCaption(type), text}, escapeAnswer);
  }

  QMessageBox box(IconOf(type), MsgDlgCaption(type), text);
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  if ((buttons & mbYes) != 0) yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
  if ((buttons & mbNo) != 0) no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
  // An empty button mask still gets an OK button, so that the box can be answered.
  if ((buttons & mbOK) != 0 || (yes == nullptr && no == nullptr)) {
    ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  }
  box.setEscapeButton(no != nullptr ? no : ok);
  // With Yes and No together, Enter answers Yes while Esc answers No.
  box.setDefaultButton(yes != nullptr ? yes : (ok != nullptr ? ok : no));
  box.exec();

  QAbstractButton* clicked = box.clickedButton();
  // Buttons not asked for stay null, so without the null test a box closed with no clicked button
  // would match one of them.
  if (clicked != nullptr && clicked == yes) return mrYes;
  if (clicked != nullptr && clicked == no) return mrNo;
  if (clicked != nullptr && clicked == ok) return mrOk;
  return escapeAnswer;
}

}  // namespace platform
