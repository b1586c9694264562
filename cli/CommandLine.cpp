/*
 * Turns the program's arguments into a CommandLine: either the cards to ask for with their
 * options, or an early exit that carries its kind and, for a usage error, the reason.
 * ParseCommandLine goes through the arguments twice, first sorting options from card numbers and
 * then checking the numbers, so a bad option is reported before a bad number. ParseServer reads
 * the server option on its own and answers nullopt without a reason; the caller picks the wording.
 * Nothing is printed here: the help, version and error texts are returned as strings.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <lanxitong/BuildSettings.h>

#include "cli/CardReport.h"
#include "cli/InputNumbers.h"
#include "cli/Messages.h"
#include "text/FirstLine.h"
#include "text/Utf8.h"

namespace lanxitong::cli {

namespace {

// printf's format, for the help text's layout.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  // The first call only measures. snprintf counts without the terminating NUL but writes one,
  // hence the extra byte, which the last resize drops again.
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// An IPv6 address, bracketed or not, with or without a port: "[::1]:8080",
// "::1", "fe80::1".
bool LooksLikeIPv6(std::string_view text) {
  if (text.starts_with('[')) return true;
  // One colon is not enough: "abc:80" consists of hex digits and a colon too, yet is a plain host
  // with a port.
  if (std::count(text.begin(), text.end(), ':') < 2) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
  });
}

// Starts from a fresh CommandLine, so options and cards gathered before the exit are not carried
// along.
CommandLine Exit(EarlyExit::Kind kind, std::string why = {}) {
  CommandLine line;
  line.earlyExit = EarlyExit{kind, std::move(why)};
  return line;
}

CommandLine UsageError(std::string why) {
  return Exit(EarlyExit::Kind::kUsageError, std::move(why));
}

}  // namespace

// Splits at the first colon: "example:8080" gives host "example" and port 8080, while "example"
// alone keeps QueryServerPort. A colon with nothing after it is refused rather than read as the
// default. IPv6 forms fail here by themselves: "::1" has an empty host, "[::1]" the host "[", and
// "fe80::1" the port ":1".
std::optional<QueryEndpoint> ParseServer(std::string_view text) {
  QueryEndpoint endpoint{{}, QueryServerPort};
  const auto colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.size() > 253) {
    return std::nullopt;
  }
  for (const char c : host) {
    if (!IsHostCharacter(c)) {
      return std::nullopt;
    }
  }
  endpoint.host = std::string(host);
  if (colon != std::string_view::npos) {
    const std::string_view port = text.substr(colon + 1);
    // Five digits at most keep the value at or below 99999, so the sum below cannot overflow
    // before the range check. Leading zeros count as digits: "00080" is 80, "000080" is refused.
    if (port.empty() || port.size() > 5) {
      return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') {
        return std::nullopt;
      }
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
      return std::nullopt;
    }
    endpoint.port = static_cast<std::uint16_t>(value);
  }
  return endpoint;
}

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  std::vector<std::string_view> numbers;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    // A lone "-" is too short to be an option and falls through to the numbers. After "--"
    // everything does, even "--json".
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        // Returns at once, so arguments after it are not looked at, but an error before it wins:
        // "--bad --help" is a usage error.
        return Exit(EarlyExit::Kind::kHelp);
      } else if (arg == "--version") {
        return Exit(EarlyExit::Kind::kVersion);
      } else if (arg == "--json") {
        line.json = true;
      } else if (arg == "--server" || arg.starts_with("--server=")) {
        std::string_view value;
        if (arg == "--server") {
          if (i + 1 == arguments.size()) {
            return UsageError("--server needs HOST[:PORT]");
          }
          // Takes the next argument as it stands and steps past it, so the loop does not see it
          // again as a card number.
          value = arguments[++i];
        } else {
          // Skips the 9 characters of "--server="; an empty rest is refused by ParseServer.
          value = arg.substr(9);
        }
        const auto parsed = ParseServer(value);
        if (!parsed && LooksLikeIPv6(value)) {
          // The query, like the window's, speaks IPv4 only.
          return UsageError("an IPv6 address is not taken (the query uses IPv4): " +
                            DisplayText(value));
        }
        if (!parsed) {
          return UsageError("not a HOST[:PORT] with a port from 1 to 65535: " + DisplayText(value));
        }
        // With several server options the last one holds, though each must parse.
        line.server = QueryServerAt(*parsed);
      } else {
        return UsageError("unknown option " + DisplayText(arg));
      }
      continue;
    }
    numbers.push_back(arg);
  }
  if (numbers.empty()) {
    return UsageError("no card number");
  }
  // Every number is checked before the first is asked for; "-" holds the
  // place of the numbers standard input gives.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == "-") {
      if (std::count(numbers.begin(), numbers.end(), "-") > 1) {
        return UsageError("- (card numbers from standard input) may be given only once");
      }
      line.cards.emplace_back(std::nullopt);
      continue;
    }
    // Counts positions among the numbers alone, "-" included: in "--json 12 - 34" the last is
    // "card number 3".
    const std::string which =
        numbers.size() == 1 ? "the card number" : "card number " + std::to_string(i + 1);
    // A number read with its line ending, or pasted from a file with CR LF
    // lines, counts up to its first line break, as in the window's box.
    const std::string_view number = UpToFirstLineBreak(numbers[i]);
    if (number.empty()) {
      return UsageError(which + " is empty");
    }
    // Checked after the cut, so bytes behind the first line break do not matter.
    if (!IsWellFormedUtf8(number)) {
      return UsageError(which + " is not valid UTF-8");
    }
    line.cards.emplace_back(number);
  }
  return line;
}

std::string UsageText() {
  // The arguments must follow the order and types of the conversions: two %s, %zu, %u, %s. The
  // port is widened to unsigned for %u, and a temporary behind c_str() lives until Format has
  // returned.
  return Format(
      "usage: %s [--json] [--server HOST[:PORT]] CARD-NUMBER...\n"
      "       %s -h | --help | --version\n"
      "\n"
      "Asks the card operator's query server for each card, one after another,\n"
      "and prints the card's lines (UTF-8, each ending in a line feed; an empty\n"
      "line between the cards). Spaces in a CARD-NUMBER are removed before it is\n"
      "sent, and a CARD-NUMBER counts only up to its first line break (CR or LF).\n"
      "A CARD-NUMBER of - reads numbers from standard input, one a line (blank\n"
      "lines skipped, at most %zu bytes a line), in its place among the others.\n"
      "Control characters and bidirectional controls in a card's lines are shown\n"
      "as \\xHH or \\uHHHH.\n"
      "\n"
      "  --json                one JSON object per card, one a line (JSON Lines):\n"
      "                        card, outcome (\"found\", \"not-found\" or \"failed\"),\n"
      "                        lines, fields (each line's label and value),\n"
      "                        balance (the amount after 卡内余额 as a decimal\n"
      "                        string such as \"12.34\", with its unit, or null),\n"
      "                        validUntil (the date after 卡有效截止 as YYYY-MM-DD,\n"
      "                        or null), failure (kind, message); see\n"
      "                        lanxitong-query(1)\n"
      "  --server HOST[:PORT]  ask HOST on PORT (default %u) instead of %s\n"
      "  -h, --help            print this text\n"
      "  --version             print the program's version\n"
      "\n"
      "Exit status (with several cards, the worst of them: 2, then 1, then 0):\n"
      "  0   the card's lines were printed\n"
      "  1   card not found\n"
      "  2   the query failed (one line on standard error says why, or the JSON\n"
      "      object's \"failure\"), or the output could not be written\n"
      "  64  the command line is wrong; no card is asked for\n",
      kProgramName, kProgramName, kMaxInputLineBytes, unsigned{QueryServerPort},
      BuiltInQueryServer().Name().c_str());
}

std::string VersionText() { return std::string(kProgramName) + " " + Version + "\n"; }

std::string UsageErrorText(std::string_view why) {
  // The hint is joined directly to what Message returns, so a line break between the two can only
  // come from there.
  return Message(why) + "Try '" + kProgramName + " --help'.\n";
}

}  // namespace lanxitong::cli
