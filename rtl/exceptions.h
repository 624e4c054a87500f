#pragma once
// The run-time library's exception classes: every failure the windows report is one of these.
#include <stdexcept>
#include <string>

namespace rtl {

// The base of every exception the program raises; what() is the message shown to the operator.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// The silent exception: it ends a handler and is shown by nobody.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operação cancelada") {}
};

// An input or output failure of a file.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

}  // namespace rtl
