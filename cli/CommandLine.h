// lanxitong-query's command line: what it asks for, checked whole before the
// first card is asked for.
//
//   lanxitong-query [--json] [--server HOST[:PORT]] CARD-NUMBER... (or - for stdin)
//   lanxitong-query -h | --help | --version
//
// Options may stand anywhere among the numbers until "--", after which every
// argument is a number; "-" alone is no option. Options are read left to
// right, and the first one that ends the command (help, version, a mistake)
// decides; the last --server counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/QueryCard.h"

namespace lanxitong::cli {

// What ends the command before any card is asked for.
struct EarlyExit {
  enum class Kind { kHelp, kVersion, kUsageError };
  Kind kind = Kind::kUsageError;
  // kUsageError: what is wrong, one line, what it quotes shown escaped.
  std::string why;
};

struct CommandLine {
  bool json = false;
  QueryServer server = BuiltInQueryServer();
  // The numbers in the order given, each up to its first line break, non-empty
  // and well-formed UTF-8; nullopt holds the place of standard input's
  // numbers ("-", at most once). Never empty when there is no early exit.
  std::vector<std::optional<std::string>> cards;
  std::optional<EarlyExit> earlyExit;
};

// Reads the arguments that follow the program's name (UTF-8 expected, any
// bytes taken). Does no output.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// HOST or HOST:PORT: a host name or dotted IPv4 address of at most 253
// letters, digits, '.', '-' and '_', and a port of 1..65535 in at most five
// digits (QueryServerPort when none is given). nullopt when `text` is not one.
std::optional<QueryEndpoint> ParseServer(std::string_view text);

// --help's text.
std::string UsageText();
// --version's line.
std::string VersionText();
// A usage error's two lines: what is wrong, and where to read more.
std::string UsageErrorText(std::string_view why);

}  // namespace lanxitong::cli
