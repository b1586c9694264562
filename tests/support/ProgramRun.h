// Runs a program of the build as a test's child process and collects what it
// wrote: its exit status, and its standard output and error byte for byte.
// One interface; ProgramRun_posix.cpp spawns with posix_spawn,
// ProgramRun_windows.cpp with CreateProcessW.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong::test {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not end by itself
  std::string out;
  std::string err;
};

struct ProgramInput {
  std::string standardInput;                   // fed to the program, then end of file
  std::vector<std::string> extraEnvironment;   // NAME=value entries on top of the test's own
};

// Whether the programs of this build end their lines in CR LF (Windows), and
// whether a program's arguments are bytes that need not be UTF-8 (POSIX; on
// Windows they are UTF-16, and RunProgram can only hand over well-formed text).
#ifdef _WIN32
inline constexpr bool kWindowsLineEnds = true;
inline constexpr bool kArgumentsAreBytes = false;
#else
inline constexpr bool kWindowsLineEnds = false;
inline constexpr bool kArgumentsAreBytes = true;
#endif

// The number of LFs in `text` that no CR stands before.
inline std::size_t BareLineFeeds(std::string_view text) {
  std::size_t bare = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
  }
  return bare;
}

// `text` with each CR LF turned into LF.
inline std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Runs `program` with `arguments` (UTF-8; on Windows they reach the program
// as UTF-16, the form its command line has there) and waits for it to end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramInput& input = {});

}  // namespace lanxitong::test
