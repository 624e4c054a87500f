#pragma once
// The standard error box and the one place where exceptions that leave an event handler, a
// window's creation step or its destruction step are caught: they are shown in the standard
// error box and the program goes on; EAbort ends the handler silently.
#include <exception>
#include <utility>

namespace platform {

// Shows the exception's message in a modal error box captioned with the program's name,
// with one OK button.
void ShowException(const std::exception& error);

// Shows the exception unless it is EAbort.
void HandleException(const std::exception& error);

// Runs a handler; whatever std::exception it raises goes to HandleException.
template <typename Handler>
void RunGuarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

// A slot that runs the object's method guarded, for connecting a widget's signal to a handler.
template <typename Object>
auto Guarded(Object* object, void (Object::*method)()) {
  return [object, method] { RunGuarded([object, method] { (object->*method)(); }); };
}

}  // namespace platform
