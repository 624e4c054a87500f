#include "engine/paradox/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace engine::paradox {

namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// One iconv conversion descriptor, closed on scope exit.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns false with errno set at the first byte it cannot.
  bool Run(const char*& in, std::size_t& inLeft, std::string& out) {
    char buffer[1024];
    while (inLeft > 0) {
      char* o = buffer;
      std::size_t oLeft = sizeof buffer;
      std::size_t r = iconv(cd_, const_cast<char**>(&in), &inLeft, &o, &oLeft);
      out.append(buffer, o - buffer);
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

std::string CodePageName(std::uint16_t codePage) { return "CP" + std::to_string(codePage); }

}  // namespace

DBIResult CodePageToUtf8(std::string_view bytes, std::uint16_t codePage, std::string& out) {
  out.clear();
  if (IsAscii(bytes)) {
    out.assign(bytes);
    return DBIERR_NONE;
  }
  if (codePage == 0) return DBIERR_NOTSUPPORTED;
  Converter conv("UTF-8", CodePageName(codePage).c_str());
  if (!conv.ok()) return DBIERR_NOTSUPPORTED;
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (!conv.Run(in, left, out)) {
    // A byte the code page leaves undefined: mark it and go on with the next.
    out.append("\xEF\xBF\xBD");
    ++in;
    --left;
  }
  return DBIERR_NONE;
}

DBIResult Utf8ToCodePage(std::string_view utf8, std::uint16_t codePage, std::string& out) {
  out.clear();
  if (IsAscii(utf8)) {
    out.assign(utf8);
    return DBIERR_NONE;
  }
  if (codePage == 0) return DBIERR_INVALIDPARAM;
  Converter conv(CodePageName(codePage).c_str(), "UTF-8");
  if (!conv.ok()) return DBIERR_NOTSUPPORTED;
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  if (!conv.Run(in, left, out)) {
    out.clear();
    return DBIERR_INVALIDPARAM;
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
