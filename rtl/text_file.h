#pragma once
// A text file written line by line: created or emptied when opened, every line followed by
// CR LF, and closed on every way out, so that the lines written before a failure stay in it.
// Each failure raises EInOutError naming the file.
#include <cstdio>
#include <string>

namespace rtl {

class TTextFile {
 public:
  // Creates the file, or empties the one there.
  explicit TTextFile(std::string fileName);
  // Closes the file; a failure to close is not reported here (Close reports it).
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // Writes the text and CR LF.
  void WriteLn(const std::string& text);
  void Close();

 private:
  [[noreturn]] void Fail() const;

  std::string fileName_;
  std::FILE* file_ = nullptr;
};

}  // namespace rtl
