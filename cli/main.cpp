// lanxitong-query: asks the card operator's query server for one card and
// prints the card's lines, for scripts and terminals.
//
//   lanxitong-query [--server HOST[:PORT]] CARD-NUMBER
//   lanxitong-query -h | --help | --version
//
// Exit status: 0 the result text was printed (possibly empty), 1 the card was
// not found (the server's page is no result page), 2 the query failed, 64 the
// command line is wrong.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <lanxitong/BuildSettings.h>

#include "query/QueryCard.h"
#include "text/Utf8.h"

#ifndef LANXITONG_VERSION
#define LANXITONG_VERSION "unknown"
#endif

namespace {

constexpr int kExitResult = 0;
constexpr int kExitNoResult = 1;
constexpr int kExitFailed = 2;
constexpr int kExitUsage = 64;

constexpr char kProgram[] = "lanxitong-query";

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s [--server HOST[:PORT]] CARD-NUMBER\n"
               "       %s -h | --help | --version\n"
               "\n"
               "Asks the card operator's query server for the card and prints the card's\n"
               "lines (UTF-8, each ending in a line feed). Spaces in CARD-NUMBER are\n"
               "removed before it is sent.\n"
               "\n"
               "  --server HOST[:PORT]  ask HOST on PORT (default 8080) instead of %s:8080\n"
               "  -h, --help            print this text\n"
               "  --version             print the program's version\n"
               "\n"
               "Exit status:\n"
               "  0   the card's lines were printed\n"
               "  1   card not found\n"
               "  2   the query failed (one line on standard error says why)\n"
               "  64  the command line is wrong\n",
               kProgram, kProgram, lanxitong::QueryServerHost);
}

int UsageError(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// HOST or HOST:PORT; a host name or dotted IPv4 address, a port 1..65535.
std::optional<lanxitong::QueryEndpoint> ParseServer(std::string_view text) {
  lanxitong::QueryEndpoint endpoint;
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

// Prints the message of a failed query as one line.
int Failed(std::string what) {
  for (char& c : what) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  std::fprintf(stderr, "%s: the query failed: %s\n", kProgram, what.c_str());
  return kExitFailed;
}

int Run(int argc, char** argv) {
  lanxitong::QueryEndpoint endpoint{lanxitong::QueryServerHost, 8080};
  std::optional<std::string_view> number;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        PrintUsage(stdout);
        return std::fflush(stdout) == 0 ? kExitResult : kExitFailed;
      } else if (arg == "--version") {
        std::printf("%s %s\n", kProgram, LANXITONG_VERSION);
        return std::fflush(stdout) == 0 ? kExitResult : kExitFailed;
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
          return UsageError("not a HOST[:PORT] with a port from 1 to 65535: " + std::string(value));
        }
        endpoint = *parsed;
      } else {
        return UsageError("unknown option " + std::string(arg));
      }
      continue;
    }
    if (number) {
      return UsageError("more than one card number");
    }
    number = arg;
  }
  if (!number) {
    return UsageError("no card number");
  }
  if (number->empty()) {
    return UsageError("the card number is empty");
  }
  // Well-formed UTF-8 is exactly what survives the round trip: the decoding
  // turns every ill-formed sequence into U+FFFD, whose encoding differs from it.
  const std::u16string text = lanxitong::FromUtf8(*number);
  if (lanxitong::ToUtf8(text) != *number) {
    return UsageError("the card number is not valid UTF-8");
  }

  std::optional<std::u16string> result;
  try {
    result = lanxitong::QueryCard(text, endpoint);
  } catch (const lanxitong::QueryError& error) {
    return Failed(error.what());
  } catch (const std::bad_alloc&) {
    return Failed("out of memory");
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
  if (!result) {
    std::fprintf(stderr, "%s: card not found\n", kProgram);
    return kExitNoResult;
  }
  // The result's lines end in CR LF, the window's convention; a terminal or a
  // pipe on POSIX wants LF alone. The last line gets its LF too.
  std::string out;
  const std::string lines = lanxitong::ToUtf8(*result);
  out.reserve(lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') continue;
    out += lines[i];
  }
  out += '\n';
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the result\n", kProgram);
    return kExitFailed;
  }
  return kExitResult;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", kProgram);
    return kExitFailed;
  }
}
