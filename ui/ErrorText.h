// The texts that the error displays show for a failure.
#pragma once

#include <QString>
#include <exception>

namespace lanxitong {

// The failure's message, or, for a failure that wraps others
// (std::nested_exception), the innermost non-empty message; a failure that is
// no std::exception has the message "Unknown exception". Messages are UTF-8.
QString exceptionMessage(std::exception_ptr failure);

// The failure's message with "." appended when its last character's code is
// above that of "." (so "Disk full" gets one, "Done." and "Stop!" do not).
QString defaultErrorText(std::exception_ptr failure);

// The name of the failure's class as the language spells it ("std::bad_alloc",
// "lanxitong::SettingsWriteError"); "Unknown" for a failure of no known class.
QString exceptionClassName(std::exception_ptr failure);

// Text of the last-resort box for a failure that escaped the start-up.
QString lastResortText(std::exception_ptr failure, const QString& exeFileName);

}  // namespace lanxitong
