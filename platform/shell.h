#pragma once
// The desktop's file manager, opened on a folder. The folder goes to the desktop as a file:
// URL, never through a command line, so no character of its name is interpreted; what the
// desktop answers is not looked at.
//
// While a ShellSeam exists nothing is opened: the URLs are recorded for a test to see.
#include <QUrl>
#include <vector>

class QString;

namespace platform {

void ExploreFolder(const QString& folder);

class ShellSeam {
 public:
  ShellSeam();
  ~ShellSeam();
  ShellSeam(const ShellSeam&) = delete;
  ShellSeam& operator=(const ShellSeam&) = delete;

  const std::vector<QUrl>& Opened() const { return opened_; }
  static ShellSeam* Active();
  void Record(const QUrl& url) { opened_.push_back(url); }

 private:
  std::vector<QUrl> opened_;
  ShellSeam* previous_;
};

}  // namespace platform
