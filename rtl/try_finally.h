#pragma once
// try/finally: the clean-up runs on every way out of the body, its normal end and a raised
// error alike. A clean-up that raises replaces the error that was already on its way, so the
// error that reaches the operator is the last one raised.
#include <utility>

namespace rtl {

template <typename Body, typename Cleanup>
void TryFinally(Body&& body, Cleanup&& cleanup) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    cleanup();
    throw;
  }
  std::forward<Cleanup>(cleanup)();
}

}  // namespace rtl
