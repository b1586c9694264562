// Runs a program of the build as a test's child process and collects what it
// wrote: its exit status, and its standard output and error byte for byte.
// One interface; ProgramRun_posix.cpp spawns with posix_spawn,
// ProgramRun_windows.cpp with CreateProcessW.
#pragma once

#include <string>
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

// Runs `program` with `arguments` (UTF-8; on Windows they reach the program
// as UTF-16, the form its command line has there) and waits for it to end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramInput& input = {});

}  // namespace lanxitong::test
