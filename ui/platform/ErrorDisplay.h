// Where a failure is shown: the default error display, for a failure that
// escapes an event handler while the loop runs, and the last-resort box, for
// one that escapes the start-up before the loop.
#pragma once

#include <exception>
#include <utility>

namespace lanxitong {

// The default error display: a modal box centred on the screen with the error
// icon, one button "OK", an empty caption and DefaultErrorText as its text.
// Returns when the box is closed. Never throws.
void ShowError(std::exception_ptr failure) noexcept;

// The last-resort box: captioned "Application Error", error icon, one OK
// button, LastResortText as text; on standard error when there is no GUI
// application.
void ShowLastResortError(std::exception_ptr failure);

// Runs one event handler; a failure that escapes it goes to ShowError, so
// that no failure unwinds through the toolkit.
template <class F>
void ReportFailures(F&& handler) noexcept {
  try {
    std::forward<F>(handler)();
  } catch (...) {
    ShowError(std::current_exception());
  }
}

}  // namespace lanxitong
