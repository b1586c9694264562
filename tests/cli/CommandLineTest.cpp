// lanxitong-query's command line read directly: the bounds of --server's
// value, and how options, numbers and "--" mix. (The messages and exit
// statuses of the program are checked in QueryCommandTest.cpp.)
#include <gtest/gtest.h>

#include <lanxitong/BuildSettings.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"

namespace lanxitong::cli {
namespace {

// value | "host:port" taken, or "" for refused
struct ServerCase {
  std::string value;
  std::string endpoint;
};

TEST(CliCommandLine, ServerValues) {
  const std::string defaultPort = std::to_string(QueryServerPort);
  const std::string longest(253, 'a');
  const ServerCase cases[] = {
      {"example.org", "example.org:" + defaultPort},
      {"10.0.0.1", "10.0.0.1:" + defaultPort},
      {"a_b-c.D9:8", "a_b-c.D9:8"},
      {"h:1", "h:1"},
      {"h:65535", "h:65535"},
      {"h:00080", "h:80"},
      {longest + ":2", longest + ":2"},
      {"", ""},
      {":", ""},
      {"h:", ""},
      {"h:0", ""},
      {"h:00000", ""},
      {"h:65536", ""},
      {"h:99999", ""},
      {"h:000080", ""},  // six digits, though the value is in range
      {"h:4294967297", ""},
      {"h:1:2", ""},
      {"h:-1", ""},
      {"h:1 ", ""},
      {std::string(254, 'a'), ""},
      {"[::1]:80", ""},
      {"::1", ""},
      {"h\xe4:80", ""},
  };
  for (const auto& c : cases) {
    const std::optional<QueryEndpoint> parsed = ParseServer(c.value);
    const std::string got =
        parsed ? parsed->host + ':' + std::to_string(parsed->port) : std::string();
    EXPECT_EQ(got, c.endpoint) << testing::PrintToString(c.value);
  }
}

// args | json | server ("" for the built-in one) | cards ("-" for standard input's)
struct ArgumentsCase {
  std::vector<std::string_view> args;
  bool json;
  std::string server;
  std::vector<std::string> cards;
};

TEST(CliCommandLine, OptionsAndNumbers) {
  const ArgumentsCase cases[] = {
      {{"1"}, false, "", {"1"}},
      // Options stand anywhere before "--".
      {{"1", "--json", "2"}, true, "", {"1", "2"}},
      {{"1", "--server=h:9"}, false, "h:9", {"1"}},
      // Both forms of --server; the last one counts.
      {{"--server", "h:1", "--server=k:2", "1"}, false, "k:2", {"1"}},
      {{"--server=k:2", "--server", "h:1", "1"}, false, "h:1", {"1"}},
      // "--" ends the options: what follows is a number, options and "--"
      // included; "-" is standard input's on either side.
      {{"--", "--json", "-h", "--server=h:1", "--"},
       false,
       "",
       {"--json", "-h", "--server=h:1", "--"}},
      {{"--json", "--", "-"}, true, "", {"-"}},
      {{"-", "--json", "7"}, true, "", {"-", "7"}},
      // Each number up to its first line break.
      {{"1\r\n", "2\n3"}, false, "", {"1", "2"}},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    const std::string what = testing::PrintToString(c.args);
    ASSERT_FALSE(line.earlyExit) << what << ": " << line.earlyExit->why;
    EXPECT_EQ(line.json, c.json) << what;
    EXPECT_EQ(line.server.Name(), c.server.empty() ? BuiltInQueryServer().Name() : c.server)
        << what;
    std::vector<std::string> cards;
    for (const auto& card : line.cards) cards.push_back(card.value_or("-"));
    EXPECT_EQ(cards, c.cards) << what;
  }
}

// args | how the command ends before any card
struct ExitCase {
  std::vector<std::string_view> args;
  EarlyExit::Kind kind;
};

// Options are read left to right, and the first one that ends the command
// decides, wherever the numbers stand and whatever follows it.
TEST(CliCommandLine, FirstEndingOptionDecides) {
  using Kind = EarlyExit::Kind;
  const ExitCase cases[] = {
      {{"1", "--help"}, Kind::kHelp},
      {{"--help", "--bogus"}, Kind::kHelp},
      {{"-h", "--server=h:0"}, Kind::kHelp},
      {{"--version", "--help"}, Kind::kVersion},
      {{"--bogus", "--help"}, Kind::kUsageError},
      {{"--server=h:0", "--version"}, Kind::kUsageError},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_TRUE(line.earlyExit) << testing::PrintToString(c.args);
    EXPECT_EQ(line.earlyExit->kind, c.kind) << testing::PrintToString(c.args);
  }
}

// Names that only look like the options are none, and --server wants a
// value in either form.
TEST(CliCommandLine, NearOptionsAreRefused) {
  const std::vector<std::string_view> cases[] = {
      {"--serverh:1", "1"}, {"--json=1", "1"},  {"--JSON", "1"},       {"-hh", "1"},
      {"--help=1", "1"},    {"--server=", "1"}, {"--server", "", "1"},
  };
  for (const auto& args : cases) {
    const CommandLine line = ParseCommandLine(args);
    ASSERT_TRUE(line.earlyExit) << testing::PrintToString(args);
    EXPECT_EQ(line.earlyExit->kind, EarlyExit::Kind::kUsageError) << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace lanxitong::cli
