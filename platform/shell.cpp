#include "platform/shell.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QString>

namespace platform {
namespace {
ShellSeam* g_active = nullptr;
}

QUrl FileUrl(const std::string& path) {
  // QUrl::fromLocalFile takes a QString, through which bytes that are not UTF-8 do not pass;
  // a path percent-encoded byte for byte keeps each of them.
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  url.setPath(QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/")),
              QUrl::StrictMode);
  return url;
}

void ExploreFolder(const std::string& folder) {
  const QUrl url = FileUrl(folder);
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
