// Where a failure is shown: the default error display, for a failure that
// escapes an event handler while the loop runs (GuardedApplication hands it
// over), and the last-resort box, for one that escapes the start-up before
// the loop.
#pragma once

#include <exception>

namespace lanxitong {

// The default error display: a modal box centred on the screen with the error
// icon, one button "OK", an empty caption and defaultErrorText as its text.
// Returns when the box is closed. Never throws.
void showError(std::exception_ptr failure) noexcept;

// The last-resort box: captioned "Application Error", error icon, one OK
// button, lastResortText as text; on standard error when there is no GUI
// application.
void showLastResortError(std::exception_ptr failure);

}  // namespace lanxitong
