// lanxitong-query: asks the card operator's query server for cards and prints
// each card's lines, or one JSON object per card, for scripts and terminals.
//
//   lanxitong-query [--json] [--server HOST[:PORT]] CARD-NUMBER... (or - for stdin)
//   lanxitong-query -h | --help | --version
//
// Everything it prints goes through WriteOut (standard output) and WriteErr
// (standard error) of cli/Console.h, the one place that knows how the system
// takes text.
//
// Exit status: the worst of the cards' statuses, 2 > 1 > 0: 0 the result text
// was printed (possibly empty), 1 the card was not found (the server's page is
// no result page), 2 the query failed or the output could not be written; 64
// the command line is wrong (then no card is asked for).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lanxitong/BuildSettings.h>

#include "cli/CardReport.h"
#include "cli/Console.h"
#include "cli/QueryCommand.h"
#include "query/QueryCard.h"
#include "text/FirstLine.h"
#include "text/Utf8.h"

namespace {

using lanxitong::CardReport;

constexpr int kExitResult = 0;
constexpr int kExitNoResult = 1;
constexpr int kExitFailed = 2;
constexpr int kExitUsage = 64;

constexpr char kProgram[] = "lanxitong-query";

// The longest line of standard input taken for a card number, in bytes, its
// line feed not counted. A card number is a few digits; the bound keeps a
// stray file or an endless line from being read into memory.
constexpr std::size_t kMaxInputLineBytes = 256;

using lanxitong::console::WriteErr;
using lanxitong::console::WriteOut;

// printf's format for the two writers.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool PrintUsage() {
  return WriteOut(
      Format("usage: %s [--json] [--server HOST[:PORT]] CARD-NUMBER...\n"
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
             "                        failure (kind, message); see lanxitong-query(1)\n"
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
             kProgram, kProgram, kMaxInputLineBytes, unsigned{lanxitong::QueryServerPort},
             lanxitong::BuiltInQueryServer().Name().c_str()));
}

// One line saying what is wrong, and where to read more.
int UsageError(const std::string& why) {
  WriteErr(Format("%s: %s\nTry '%s --help'.\n", kProgram, why.c_str(), kProgram));
  return kExitUsage;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// HOST or HOST:PORT; a host name or dotted IPv4 address, a port 1..65535.
std::optional<lanxitong::QueryEndpoint> ParseServer(std::string_view text) {
  lanxitong::QueryEndpoint endpoint{{}, lanxitong::QueryServerPort};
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

// What the window says too when the demonstration build's server cannot be
// reached: only the stand-in server answers there.
constexpr char kStandInHint[] =
    " (demonstration build: start the stand-in server, lanxitong-standin-server)";

// Asks for one card; every failure of the query becomes the report's.
CardReport Ask(std::string card, const lanxitong::QueryServer& server) {
  CardReport report;
  report.card = std::move(card);
  try {
    const auto result = lanxitong::QueryCard(lanxitong::FromUtf8(report.card), server.endpoint);
    if (result) {
      report.outcome = CardReport::Outcome::kFound;
      report.result = *result;
    } else {
      report.outcome = CardReport::Outcome::kNotFound;
    }
  } catch (...) {
    const lanxitong::QueryFailure failure = lanxitong::DescribeFailure(std::current_exception());
    report.outcome = CardReport::Outcome::kFailed;
    report.failureKind = lanxitong::FailureKindName(failure.kind);
    report.failureMessage = failure.reason;
    if (failure.ServerUnreachable() && server.demonstration) report.failureMessage += kStandInHint;
    report.failureStatus = failure.status;
  }
  return report;
}

int StatusOf(const CardReport& report) {
  switch (report.outcome) {
    case CardReport::Outcome::kFound:
      return kExitResult;
    case CardReport::Outcome::kNotFound:
      return kExitNoResult;
    case CardReport::Outcome::kFailed:
      return kExitFailed;
  }
  return kExitFailed;
}

// Reports one card: its JSON line, or its lines on standard output and what
// went wrong on standard error. `named` puts the card's number before a
// message, which tells the cards of a longer call apart. Whatever came from
// the server or from standard input is shown escaped (DisplayText). Answers
// false when standard output cannot be written.
bool Report(const CardReport& report, bool json, bool named, bool& blockPrinted) {
  if (json) return lanxitong::WriteJsonLine(report, WriteOut);
  const std::string who = named ? lanxitong::DisplayText(report.card) + ": " : std::string();
  switch (report.outcome) {
    case CardReport::Outcome::kFound: {
      const bool ok =
          (!blockPrinted || WriteOut("\n")) && lanxitong::WriteTextBlock(report.result, WriteOut);
      blockPrinted = true;
      return ok;
    }
    case CardReport::Outcome::kNotFound:
      WriteErr(Format("%s: %scard not found\n", kProgram, who.c_str()));
      return true;
    case CardReport::Outcome::kFailed:
      WriteErr(Format("%s: %sthe query failed: %s\n", kProgram, who.c_str(),
                      lanxitong::DisplayText(report.failureMessage).c_str()));
      return true;
  }
  return true;
}

// Card numbers from standard input, one a line, read as their turn comes: a
// long list costs no memory, and each answer is out before the next line is
// read. Each number is its line up to the first line break; blank lines are
// skipped.
class InputNumbers {
 public:
  enum class Kind { kNumber, kBadLine, kEnd, kReadError };
  struct Item {
    Kind kind = Kind::kEnd;
    std::string number;  // kNumber
    std::string why;     // kBadLine: what is wrong with the line
  };

  Item Next() {
    for (;;) {
      // The rest of a line refused as too long is read and dropped first.
      int c = 0;
      if (skippingLine_) {
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
        }
        skippingLine_ = false;
        if (c == EOF) return End();
      }
      std::string line;
      while ((c = std::getc(stdin)) != EOF && c != '\n') {
        if (line.size() == kMaxInputLineBytes) {
          // Refused as soon as it passes the bound, not when (or whether)
          // it ends.
          ++lineNumber_;
          skippingLine_ = true;
          return {Kind::kBadLine,
                  {},
                  Where() + "longer than " + std::to_string(kMaxInputLineBytes) +
                      " bytes; not a card number (the rest of the line is skipped)"};
        }
        line += static_cast<char>(c);
      }
      if (c == EOF && line.empty()) return End();
      ++lineNumber_;
      const std::string_view number = lanxitong::UpToFirstLineBreak(line);
      if (number.find_first_not_of(" \t") == std::string_view::npos) continue;  // blank
      if (!lanxitong::IsWellFormedUtf8(number)) {
        return {Kind::kBadLine, {}, Where() + "not valid UTF-8"};
      }
      return {Kind::kNumber, std::string(number), {}};
    }
  }

 private:
  Item End() const { return {std::ferror(stdin) ? Kind::kReadError : Kind::kEnd, {}, {}}; }
  std::string Where() const { return "standard input, line " + std::to_string(lineNumber_) + ": "; }

  std::size_t lineNumber_ = 0;
  bool skippingLine_ = false;
};

int Run(int argc, char** argv) {
  lanxitong::QueryServer server = lanxitong::BuiltInQueryServer();
  bool json = false;
  std::vector<std::string_view> arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        return PrintUsage() ? kExitResult : kExitFailed;
      } else if (arg == "--version") {
        return WriteOut(Format("%s %s\n", kProgram, lanxitong::Version)) ? kExitResult
                                                                         : kExitFailed;
      } else if (arg == "--json") {
        json = true;
      } else if (arg == "--server" || arg.starts_with("--server=")) {
        std::string_view value;
        if (arg == "--server") {
          if (i + 1 == argc) {
            return UsageError("--server needs HOST[:PORT]");
          }
          value = argv[++i];
        } else {
          value = arg.substr(9);
        }
        const auto parsed = ParseServer(value);
        if (!parsed) {
          return UsageError("not a HOST[:PORT] with a port from 1 to 65535: " +
                            lanxitong::DisplayText(value));
        }
        server = lanxitong::QueryServerAt(*parsed);
      } else {
        return UsageError("unknown option " + lanxitong::DisplayText(arg));
      }
      continue;
    }
    arguments.push_back(arg);
  }
  if (arguments.empty()) {
    return UsageError("no card number");
  }
  // Every number of the command line is checked before the first is asked
  // for; "-" holds the place of the numbers standard input gives.
  std::vector<std::optional<std::string>> cards;  // nullopt: standard input's
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-") {
      if (std::count(arguments.begin(), arguments.end(), "-") > 1) {
        return UsageError("- (card numbers from standard input) may be given only once");
      }
      cards.emplace_back(std::nullopt);
      continue;
    }
    const std::string which =
        arguments.size() == 1 ? "the card number" : "card number " + std::to_string(i + 1);
    // A number read with its line ending, or pasted from a file with CR LF
    // lines, counts up to its first line break, as in the window's box.
    const std::string_view number = lanxitong::UpToFirstLineBreak(arguments[i]);
    if (number.empty()) {
      return UsageError(which + " is empty");
    }
    if (!lanxitong::IsWellFormedUtf8(number)) {
      return UsageError(which + " is not valid UTF-8");
    }
    cards.emplace_back(number);
  }

  const bool named = arguments.size() > 1 || !cards.front();
  int status = kExitResult;
  bool blockPrinted = false;
  // Asks for one card and reports it; false when the output failed.
  const auto askAndReport = [&](std::string card) {
    const CardReport report = Ask(std::move(card), server);
    status = std::max(status, StatusOf(report));
    if (Report(report, json, named, blockPrinted)) return true;
    WriteErr(Format("%s: cannot write the result\n", kProgram));
    status = kExitFailed;
    return false;
  };
  for (std::optional<std::string>& card : cards) {
    if (card) {
      if (!askAndReport(std::move(*card))) return status;
      continue;
    }
    InputNumbers input;
    for (;;) {
      InputNumbers::Item item = input.Next();
      if (item.kind == InputNumbers::Kind::kEnd) break;
      if (item.kind == InputNumbers::Kind::kReadError) {
        WriteErr(Format("%s: cannot read standard input: %s\n", kProgram, std::strerror(errno)));
        status = kExitFailed;
        break;
      }
      if (item.kind == InputNumbers::Kind::kBadLine) {
        // Nothing is asked for that line; the others still are.
        WriteErr(Format("%s: %s\n", kProgram, item.why.c_str()));
        status = kExitFailed;
        continue;
      }
      if (!askAndReport(std::move(item.number))) return status;
    }
  }
  return status;
}

}  // namespace

int lanxitong::RunQueryCommand(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    WriteErr(Format("%s: out of memory\n", kProgram));
    return kExitFailed;
  }
}
