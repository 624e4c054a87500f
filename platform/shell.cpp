#include "platform/shell.h"

#include <QDesktopServices>
#include <QString>

namespace platform {
namespace {
ShellSeam* g_active = nullptr;
}

void ExploreFolder(const QString& folder) {
  const QUrl url = QUrl::fromLocalFile(folder);
  if (ShellSeam* seam = ShellSeam::Active()) {
    seam->Record(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

ShellSeam::ShellSeam() : previous_(g_active) { g_active = this; }

ShellSeam::~ShellSeam() { g_active = previous_; }

ShellSeam* ShellSeam::Active() { return g_active; }

}  // namespace platform
