// The program block: the main window first, so that it is the application's main window, then
// the index-maintenance window, hidden, then the message loop until "Sair".
#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "indexes/zembrit01.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "repair/main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  platform::InitializeApplication();
  try {
    auto mainWindow = std::make_unique<TfrmReindexar>();
    frmReindexar = mainWindow.get();
    auto indexWindow = std::make_unique<TfrmReindexar1>();
    frmReindexar1 = indexWindow.get();
    mainWindow->show();
    const int exitCode = QApplication::exec();
    frmReindexar1 = nullptr;
    indexWindow.reset();
    mainWindow.reset();
    return exitCode;
  } catch (const std::exception& error) {
    // The window could not be built (the engine did not start): the error is shown and the
    // program ends with a failure.
    std::fprintf(stderr, "reindexar: %s\n", error.what());
    platform::ShowException(error);
    return 1;
  }
}
