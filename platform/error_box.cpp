#include "platform/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/box_seam.h"
#include "platform/message_dlg.h"
#include "platform/native_names.h"
#include "rtl/exceptions.h"

namespace platform {

void ShowException(const std::exception& error) {
  const QString caption = QCoreApplication::applicationName();
  const QString text = ShownText(error.what());
  if (BoxSeam* seam = BoxSeam::Active()) {
    seam->Answer({TMsgDlgType::mtError, caption, text}, mrOk);
    return;
  }
  QMessageBox box(QMessageBox::Critical, caption, text);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

void HandleException(const std::exception& error) {
  // The cast tests the dynamic type, so classes derived from EAbort are silent too.
  if (dynamic_cast<const rtl::EAbort*>(&error) != nullptr) return;
  ShowException(error);
}

}  // namespace platform
