#pragma once
// Modal message boxes of four kinds, with the program's Portuguese captions and buttons.
#include <QString>

namespace platform {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons a box offers; combine them with |.
enum TMsgDlgBtn : unsigned { mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2 };
using TMsgDlgButtons = unsigned;

// What the operator answered.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

// The caption of a box of that kind: "Aviso", "Erro", "Informação" or "Confirmação".
QString MsgDlgCaption(TMsgDlgType type);

// Shows a modal box with the text, the kind's caption and icon and the buttons asked for
// ("&Sim", "&Não", "OK"), and returns the answer. Closing the box with Esc answers "&Não"
// when the box has it, else OK.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

}  // namespace platform
