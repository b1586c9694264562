// Where lanxitong-query's output goes: the one writer of standard output and
// the one of standard error.
//
// POSIX: the bytes as they are. Windows: a console gets the text as UTF-16
// through WriteConsoleW (Chinese shows right whatever the console's code
// page), a pipe or a file gets UTF-8 bytes; lines end in CR LF on both, as
// Windows programs write them.
#pragma once

#include <string_view>

namespace lanxitong::console {

// Writes `bytes` (UTF-8; lines end in LF) and flushes at once, so that each
// card's report is out before the next query starts. False when the output
// failed (a closed pipe, a full disk).
bool WriteOut(std::string_view bytes);
bool WriteErr(std::string_view bytes);

}  // namespace lanxitong::console
