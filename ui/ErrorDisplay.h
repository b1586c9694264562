// Where a failure is shown: the default error display, for a failure that
// escapes an event handler while the loop runs, and the last-resort box, for
// one that escapes the start-up before the loop.
#pragma once

#include <exception>
#include <utility>

namespace lanxitong {

// The default error display: a modal box centred on the screen with the error
// icon, one button "OK", an empty caption and defaultErrorText as its text.
// Returns when the box is closed. Never throws.
void showError(std::exception_ptr failure) noexcept;

// The last-resort box: captioned "Application Error", error icon, one OK
// button, lastResortText as text; on standard error when there is no GUI
// application.
void showLastResortError(std::exception_ptr failure);

// Runs one of the window's event handlers; a failure that escapes it goes to
// showError. Each handler catches its own failures this way so that none
// unwinds through Qt's event delivery: Qt is not exception-safe, and an
// exception that passes through it leaks what it was delivering (under
// LeakSanitizer: the points of the mouse event that clicked the button) and
// may leave its state half-changed. GuardedApplication is only the last
// resort, for failures of code that is not ours.
template <class F>
void reportFailures(F&& handler) noexcept {
  try {
    std::forward<F>(handler)();
  } catch (...) {
    showError(std::current_exception());
  }
}

}  // namespace lanxitong
