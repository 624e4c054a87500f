#pragma once
// The desktop's file manager, opened on a folder. The folder goes to the desktop as a file:
// URL, never through a command line, so no character of its name is interpreted; what the
// desktop answers is not looked at. The URL carries the folder name's exact bytes, percent-
// encoded, also where they are not UTF-8.
//
// While a ShellSeam exists nothing is opened: the URLs are recorded for a test to see.
#include <QUrl>
#include <string>
#include <vector>

namespace platform {

// The file: URL that names exactly the bytes of path.
QUrl FileUrl(const std::string& path);

void ExploreFolder(const std::string& folder);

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
