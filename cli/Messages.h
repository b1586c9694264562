// How lanxitong-query's messages on standard error look: one line, headed by
// the program's name, as other terminal programs write theirs.
#pragma once

#include <string>
#include <string_view>

namespace lanxitong::cli {

inline constexpr char kProgramName[] = "lanxitong-query";

// "lanxitong-query: <text>" and a line feed. `text` is one line, already
// made safe for a terminal where it quotes the server or the user.
inline std::string Message(std::string_view text) {
  std::string line = kProgramName;
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

}  // namespace lanxitong::cli
