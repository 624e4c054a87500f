/*
 * Writes lines through a C stdio stream opened in binary mode, so the CR LF put after each text
 * reaches the file unchanged.
 */
#include "rtl/text_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "rtl/exceptions.h"

namespace rtl {

TTextFile::TTextFile(std::string fileName) : fileName_(std::move(fileName)) {
  file_ = std::fopen(fileName_.c_str(), "wb");
  if (file_ == nullptr) Fail();
}

TTextFile::~TTextFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TTextFile::WriteLn(const std::string& text) {
  if (file_ == nullptr) Fail();
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fputs("\r\n", file_) == EOF) {
    Fail();
  }
}

void TTextFile::Close() {
  if (file_ == nullptr) return;
  // The member is cleared before fclose, which ends the stream even when it fails, so the
  // destructor cannot close it twice.
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0) Fail();
}

void TTextFile::Fail() const {
  throw EInOutError("Erro de E/S em " + fileName_ + ": " + std::strerror(errno));
}

}  // namespace rtl
