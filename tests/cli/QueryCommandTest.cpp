// lanxitong-query run as a program: its exit status, and its stdout and stderr
// byte for byte, against scripted replies and against the stand-in server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <lanxitong/BuildSettings.h>

#include "cli/CardReport.h"
#include "query/QueryCard.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ResultLinePages.h"
#include "tests/support/ScriptedServer.h"
#include "text/Utf8.h"
#include "tools/CardBook.h"
#include "tools/Site.h"
#include "tools/StandinServer.h"

namespace lanxitong {
namespace {

using test::ProgramRun;
using test::ScriptedReply;
using test::ScriptedServer;

// Runs lanxitong-query with `args` and `input` on its standard input (empty
// when none), and waits for it. On Windows every line it writes must end in
// CR LF, as Windows programs end them; the text is given back with LF line
// ends, so that the cases below hold on both systems.
ProgramRun RunProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnvironment = {},
                      const std::optional<std::string>& input = std::nullopt) {
  ProgramRun run =
      test::RunProgram(LANXITONG_QUERY_PROGRAM, args, {input.value_or(""), extraEnvironment});
  if (run.status == -1) {
    ADD_FAILURE() << "cannot start " << LANXITONG_QUERY_PROGRAM << ": " << run.err;
  }
  if (test::kWindowsLineEnds) {
    for (std::string* text : {&run.out, &run.err}) {
      EXPECT_EQ(test::BareLineFeeds(*text), 0u) << *text;
      *text = test::WithLineFeeds(*text);
    }
  }
  return run;
}

std::string Server(const ScriptedServer& server) {
  return "--server=127.0.0.1:" + std::to_string(server.Port());
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

const std::string kPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
    "<form></form><td bgcolor='#E4F2F3'>卡号：0001<br>卡内余额：12.34<br>"
    "卡有效截止：2030-12-31</td></tr></table><br><a>返回首页</a>";

TEST(Cli, PrintsTheResultAsUtf8) {
  ScriptedServer server(ScriptedReply::Bytes(kPage));
  const ProgramRun run =
      RunProgram({"--server", "127.0.0.1:" + std::to_string(server.Port()), "00 01"});
  EXPECT_EQ(run.status, 0);
  // Each line ends in LF alone, the last one included.
  EXPECT_EQ(run.out, "卡号：0001\n卡内余额：12.34\n卡有效截止：2030-12-31\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /lxtnet/qryCard.do?cardno=0001 HTTP/1.1\r\n", 0), 0u);
}

TEST(Cli, EmptyResultIsOneLineFeed) {
  ScriptedServer server(ScriptedReply::Bytes(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n返回首页"));
  const ProgramRun run = RunProgram({Server(server), "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\n");
  EXPECT_EQ(run.err, "");
}

// Proxy settings in the environment are not used: the query goes straight to
// the server.
TEST(Cli, IgnoresProxyEnvironment) {
  ScriptedServer server(ScriptedReply::Bytes(kPage));
  const std::string proxy = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
  const ProgramRun run =
      RunProgram({Server(server), "1"}, {"http_proxy=" + proxy, "HTTP_PROXY=" + proxy,
                                         "all_proxy=" + proxy, "ALL_PROXY=" + proxy, "no_proxy="});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(Cli, NumberIsReadAsUtf8) {
  ScriptedServer server(ScriptedReply::Bytes(kPage));
  const ProgramRun run = RunProgram({Server(server), "--", "\xef\xbc\x91 2\xf0\x9f\x98\x80"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /lxtnet/qryCard.do?cardno=?2?? HTTP/1.1\r\n", 0), 0u);
}

TEST(Cli, NoResultPage) {
  ScriptedServer server(ScriptedReply::Bytes("HTTP/1.1 200 OK\r\n\r\n<html>nothing</html>"));
  const ProgramRun run = RunProgram({Server(server), "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "lanxitong-query: card not found\n");
}

TEST(Cli, FailedQuery) {
  const auto unavailable = ScriptedReply::Bytes("HTTP/1.1 503 Service Unavailable\r\n\r\n");
  ScriptedServer server({unavailable, unavailable});
  for (const std::string& target :
       {Server(server), "--server=127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()),
        std::string("--server=lanxitong-test.invalid")}) {
    const ProgramRun run = RunProgram({target, "1"});
    EXPECT_EQ(run.status, 2) << target;
    EXPECT_EQ(run.out, "") << target;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("failed"), std::string::npos) << run.err;
  }
  EXPECT_NE(RunProgram({Server(server), "1"}).err.find("503"), std::string::npos);
}

// The demonstration build's own server, unreachable: the message says, as
// the window does, that only the stand-in server answers there. Another
// server named with --server gets no such hint.
TEST(Cli, StandInHintForTheBuiltInServer) {
  const QueryServer server = BuiltInQueryServer();
  const QueryEndpoint& builtIn = server.endpoint;
  if (!server.demonstration) GTEST_SKIP() << "a build for the card operator's server";
  if (test::LoopbackPortAnswers(builtIn.port)) GTEST_SKIP() << "a server listens on the port";
  const ProgramRun run = RunProgram({"1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("(demonstration build: start the stand-in server, "
                         "lanxitong-standin-server)\n"),
            std::string::npos)
      << run.err;
  const ProgramRun other =
      RunProgram({"--server=127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()), "1"});
  EXPECT_EQ(other.err.find("stand-in"), std::string::npos) << other.err;
}

TEST(Cli, UsageErrors) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {"--server", "127.0.0.1:1"},
      {"--bogus", "1"},
      {""},
      {"--server"},
      {"--server", "127.0.0.1:0", "1"},
      {"--server", "127.0.0.1:65536", "1"},
      {"--server", "127.0.0.1:", "1"},
      {"--server", "127.0.0.1:+80", "1"},
      {"--server", ":80", "1"},
      {"--server", "a b", "1"},
      {"--server", "host/path", "1"},
  };
  // Arguments that are not UTF-8: only POSIX arguments are bytes.
  const std::vector<std::vector<std::string>> notUtf8 = {
      {"\xff"},              // not UTF-8
      {"1\xc3"},             // cut sequence
      {"\xc0\xb1"},          // overlong
      {"\xed\xa0\x80"},      // surrogate
      {"\xf4\x90\x80\x80"},  // above U+10FFFF
  };
  if (test::kArgumentsAreBytes) cases.insert(cases.end(), notUtf8.begin(), notUtf8.end());
  for (const auto& args : cases) {
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.status, 64) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    // One line that says what is wrong, one that says where to read more.
    EXPECT_EQ(Lines(run.err), 2u) << run.err;
    EXPECT_EQ(run.err.rfind("lanxitong-query: ", 0), 0u) << run.err;
    const std::string hint = "\nTry 'lanxitong-query --help'.\n";
    EXPECT_TRUE(run.err.ends_with(hint)) << run.err;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
  }
}

// The message names what is wrong; with several numbers, which one.
TEST(Cli, UsageErrorSaysWhat) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "lanxitong-query: no card number\n"},
      {{"--bogus", "1"}, "lanxitong-query: unknown option --bogus\n"},
      {{"--server"}, "lanxitong-query: --server needs HOST[:PORT]\n"},
      {{"--server=a\nb", "1"},
       "lanxitong-query: not a HOST[:PORT] with a port from 1 to 65535: a\\x0ab\n"},
      // An IPv6 address is refused as such, whatever its port.
      {{"--server", "[::1]:8080", "1"},
       "lanxitong-query: an IPv6 address is not taken (the query uses IPv4): [::1]:8080\n"},
      {{"--server=::1", "1"},
       "lanxitong-query: an IPv6 address is not taken (the query uses IPv4): ::1\n"},
      {{"--server=fe80::1:80", "1"},
       "lanxitong-query: an IPv6 address is not taken (the query uses IPv4): fe80::1:80\n"},
      {{"--server=h:1:2", "1"},
       "lanxitong-query: not a HOST[:PORT] with a port from 1 to 65535: h:1:2\n"},
      // What the message quotes from the command line cannot steer the
      // terminal: controls, C1, bidirectional controls and ill-formed bytes
      // show escaped.
      {{"--x\x1b]52;c;aGk=\x07", "1"}, "lanxitong-query: unknown option --x\\x1b]52;c;aGk=\\x07\n"},
      {{"--x\xc2\x9b"
        "2J",
        "1"},
       "lanxitong-query: unknown option --x\\x9b"
       "2J\n"},
      {{"--x\u202e", "1"}, "lanxitong-query: unknown option --x\\u202e\n"},
      {{"--server=\x1b[31m", "1"},
       "lanxitong-query: not a HOST[:PORT] with a port from 1 to 65535: \\x1b[31m\n"},
      {{"--x\xff", "1"}, "lanxitong-query: unknown option --x\xef\xbf\xbd\n"},
      {{""}, "lanxitong-query: the card number is empty\n"},
      {{"\r\n1"}, "lanxitong-query: the card number is empty\n"},
      {{"1", "2", "\n"}, "lanxitong-query: card number 3 is empty\n"},
      {{"1", "\xff"}, "lanxitong-query: card number 2 is not valid UTF-8\n"},
  };
  for (const auto& c : cases) {
    if (!test::kArgumentsAreBytes && (c.err.find("UTF-8") != std::string::npos ||
                                      c.err.find("\xef\xbf\xbd") != std::string::npos)) {
      continue;
    }
    const ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.status, 64) << testing::PrintToString(c.args);
    EXPECT_EQ(run.err, c.err + "Try 'lanxitong-query --help'.\n");
  }
}

// A number read with its line ending, or taken from a file with CR LF lines,
// counts up to its first line break; nothing after it is sent.
TEST(Cli, NumberEndsAtItsFirstLineBreak) {
  const struct {
    std::string arg;
    std::string target;
  } cases[] = {
      {"10000002\n", "cardno=10000002 "},
      {"10000002\r\n", "cardno=10000002 "},
      {"10000002\r", "cardno=10000002 "},
      {"1\n2", "cardno=1 "},
      {"1 2\r\n3\n", "cardno=12 "},
      {"1\n\xff", "cardno=1 "},  // what follows the break is not read at all
  };
  for (const auto& c : cases) {
    ScriptedServer server(ScriptedReply::Bytes(kPage));
    const ProgramRun run = RunProgram({Server(server), "--", c.arg});
    EXPECT_EQ(run.status, 0) << testing::PrintToString(c.arg) << run.err;
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n") + 2),
              "GET /lxtnet/qryCard.do?" + c.target + "HTTP/1.1\r\n")
        << testing::PrintToString(c.arg);
  }
}

// The pages whose records carry every kind of line break print the lines
// that the window's results box shows for them (tests/ui: the same pages), in
// the text form and as JSON's "lines". No CR of the record reaches the
// terminal: a lone CR ends its line (on a terminal it would let the rest of
// the line overwrite its start).
TEST(Cli, ResultLinesAsTheWindowShowsThem) {
  for (const test::ResultLinePage& page : test::ResultLinePages()) {
    SCOPED_TRACE(page.what);
    std::string text;
    std::string lines;
    for (const std::u16string& line : page.lines) {
      text += DisplayText(ToUtf8(line)) + "\n";
      if (!lines.empty()) lines += ',';
      AppendJsonString(lines, line);
    }
    // JSON gives the empty result no lines (CliJson.EmptyResultHasNoLines).
    if (page.lines == std::vector<std::u16string>{u""}) lines.clear();
    ScriptedServer server(ScriptedReply::Bytes(test::ResultLineReply(page.body)));
    const ProgramRun run = RunProgram({Server(server), "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, text);
    ScriptedServer jsonServer(ScriptedReply::Bytes(test::ResultLineReply(page.body)));
    const ProgramRun json = RunProgram({"--json", Server(jsonServer), "1"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"lines\":[" + lines + "],"), std::string::npos) << json.out;
  }
}

TEST(Cli, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun run = RunProgram({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out.rfind("usage: lanxitong-query [--json] [--server HOST[:PORT]] "
                            "CARD-NUMBER...\n",
                            0),
              0u)
        << option;
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  64 "}) {
      EXPECT_NE(run.out.find(status), std::string::npos)
          << option << " lacks exit status" << status;
    }
    EXPECT_NE(run.out.find("card not found"), std::string::npos);
    EXPECT_NE(run.out.find("  --json "), std::string::npos);
    EXPECT_NE(run.out.find("the worst of them"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  const ProgramRun run = RunProgram({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("lanxitong-query ") + Version + "\n");
  EXPECT_EQ(run.err, "");
}

// ---- what the server's record may do to a terminal ---------------------------
// (through a pipe and a pseudo-terminal: QueryCommandTerminalTest_posix.cpp)

// A failure message that quotes the server (its reason phrase) and a number
// from standard input are shown escaped as well.
TEST(CliTerminal, MessagesShowControlsEscaped) {
  ScriptedServer server(
      ScriptedReply::Bytes("HTTP/1.1 500 \x1b]0;pwned\x07\xc2\x9b"
                           "2J\r\n\r\n"));
  const ProgramRun run = RunProgram({Server(server), "-"}, {}, "1\x1b[2J\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.rfind("lanxitong-query: 1\\x1b[2J: the query failed: ", 0), 0u) << run.err;
}

// ---- several cards and --json, against the stand-in query server -----------

// The stand-in server in this process on a free loopback port, with its own
// cards: two known ones, and one whose query the server answers with 500.
class Standin {
 public:
  Standin()
      : server_(io_, {asio::ip::address_v4::loopback(), 0}, Site(), standin::ServerSettings{}),
        thread_([this] { io_.run(); }) {}
  ~Standin() {
    asio::post(io_, [this] { server_.Stop(); });
    thread_.join();
  }
  std::string Option() const {
    return "--server=127.0.0.1:" + std::to_string(server_.LocalEndpoint().port());
  }

 private:
  static std::shared_ptr<const standin::Site> Site() {
    static const auto site =
        std::make_shared<const standin::Site>(standin::ParseCards("10000001  12.34  2030-12-31\n"
                                                                  "10000002  0.00   2026-06-30\n"
                                                                  "99999999  error\n"));
    return site;
  }

  asio::io_context io_;
  standin::StandinServer server_;
  std::thread thread_;
};

const std::string kCard1Json =
    R"({"card":"10000001","outcome":"found","lines":["卡号：10000001","卡内余额：12.34元",)"
    R"("卡有效截止：2030-12-31"],"fields":[{"label":"卡号","value":"10000001"},)"
    R"({"label":"卡内余额","value":"12.34元"},{"label":"卡有效截止","value":"2030-12-31"}],)"
    R"("balance":"12.34","unit":"元","validUntil":"2030-12-31"})"
    "\n";
const std::string kCard2Json =
    R"({"card":"10000002","outcome":"found","lines":["卡号：10000002","卡内余额：0.00元",)"
    R"("卡有效截止：2026-06-30"],"fields":[{"label":"卡号","value":"10000002"},)"
    R"({"label":"卡内余额","value":"0.00元"},{"label":"卡有效截止","value":"2026-06-30"}],)"
    R"("balance":"0.00","unit":"元","validUntil":"2026-06-30"})"
    "\n";
const std::string kUnknownJson = R"({"card":"12345","outcome":"not-found"})"
                                 "\n";
// The number of a line that holds a Ctrl+Z byte alone.
const std::string kCtrlZJson = R"({"card":"\u001a","outcome":"not-found"})"
                               "\n";
const std::string kErrorJson =
    R"({"card":"99999999","outcome":"failed","failure":{"kind":"status",)"
    R"("message":"the server answered with HTTP status 500","status":500}})"
    "\n";

const std::string kCard1Text = "卡号：10000001\n卡内余额：12.34元\n卡有效截止：2030-12-31\n";
const std::string kCard2Text = "卡号：10000002\n卡内余额：0.00元\n卡有效截止：2026-06-30\n";

// Each card in the order given, one JSON object a line, nothing on stderr; the
// exit status is the worst of the cards' (2 failed > 1 not found > 0 found).
TEST(CliSeveral, JsonLinesAndTheWorstStatus) {
  Standin standin;
  const struct {
    std::vector<std::string> cards;
    std::string out;
    int status;
  } cases[] = {
      {{"10000001"}, kCard1Json, 0},
      {{"12345"}, kUnknownJson, 1},
      {{"99999999"}, kErrorJson, 2},
      {{"10000001", "10000002"}, kCard1Json + kCard2Json, 0},
      {{"10000001", "12345", "10000002"}, kCard1Json + kUnknownJson + kCard2Json, 1},
      {{"12345", "99999999", "10000001"}, kUnknownJson + kErrorJson + kCard1Json, 2},
      {{"99999999", "12345"}, kErrorJson + kUnknownJson, 2},
      {{"1000 0001\r\n", "10000002\n"},
       R"({"card":"1000 0001","outcome":"found",)" +
           kCard1Json.substr(kCard1Json.find("\"lines\"")) + kCard2Json,
       0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--json", standin.Option()};
    args.insert(args.end(), c.cards.begin(), c.cards.end());
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.cards);
    EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.cards);
    EXPECT_EQ(run.err, "") << testing::PrintToString(c.cards);
  }
}

// Text: one block per found card, an empty line between blocks; a message on
// stderr per card that was not found or failed, naming the card.
TEST(CliSeveral, TextBlocksAndMessages) {
  Standin standin;
  const ProgramRun run =
      RunProgram({standin.Option(), "10000001", "12345", "99999999", "10000002"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kCard1Text + "\n" + kCard2Text);
  EXPECT_EQ(run.err,
            "lanxitong-query: 12345: card not found\n"
            "lanxitong-query: 99999999: the query failed: the server answered with HTTP "
            "status 500\n");

  const ProgramRun notFound = RunProgram({standin.Option(), "10000001", "12345"});
  EXPECT_EQ(notFound.status, 1);
  EXPECT_EQ(notFound.out, kCard1Text);
  EXPECT_EQ(notFound.err, "lanxitong-query: 12345: card not found\n");

  // One card alone: the messages as they always were.
  const ProgramRun one = RunProgram({standin.Option(), "99999999"});
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err,
            "lanxitong-query: the query failed: the server answered with HTTP status 500\n");
}

// Failures that are no HTTP status carry their kind and no "status".
TEST(CliSeveral, JsonFailureKinds) {
  const std::string closed = "--server=127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
  const ProgramRun refused = RunProgram({"--json", closed, "1"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out.rfind(R"({"card":"1","outcome":"failed","failure":{"kind":"connect",)"
                              R"("message":")",
                              0),
            0u)
      << refused.out;
  EXPECT_EQ(refused.out.find("\"status\""), std::string::npos) << refused.out;
  EXPECT_EQ(Lines(refused.out), 1u);
  EXPECT_EQ(refused.err, "");

  const ProgramRun unresolved = RunProgram({"--json", "--server=lanxitong-test.invalid", "1"});
  EXPECT_EQ(unresolved.status, 2);
  EXPECT_NE(unresolved.out.find(R"("failure":{"kind":"resolve","message":")"), std::string::npos)
      << unresolved.out;

  ScriptedServer broken(ScriptedReply::Bytes("HTTP/1.1 abc\r\n\r\n"));
  const ProgramRun reply = RunProgram({"--json", Server(broken), "1"});
  EXPECT_EQ(reply.status, 2);
  EXPECT_NE(reply.out.find(R"("failure":{"kind":"reply","message":")"), std::string::npos)
      << reply.out;
}

// Every text in the JSON is escaped: quotes, backslash, control characters,
// the Unicode line separator, and other non-ASCII text goes out as UTF-8
// (the record's lone CR and LF end lines, as in the window). A line without a
// colon has a null field, an ASCII colon splits as a full-width one does, only the first one
// counts, and nothing is trimmed.
TEST(CliJson, EscapesEveryText) {
  ScriptedServer server(ScriptedReply::Bytes(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
      "<form></form><td bgcolor='#E4F2F3'>卡号：\"q\" \\b\\\ta\rb\nc\x01\x1f\x7f<br>"
      "卡内余额 : 1:2：3<br>卡有效截止&amp;<\xe2\x80\xa8>\xf0\x9f\x98\x80</td></tr></table><br>"
      "<a>返回首页</a>"));
  const ProgramRun run = RunProgram({"--json", Server(server), "7\"\\8"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, R"({"card":"7\"\\8","outcome":"found","lines":[)"
                     R"("卡号：\"q\" \\b\\\ta","b","c\u0001\u001f\u007f","卡内余额 : 1:2：3",)"
                     "\"卡有效截止&amp;<\\u2028>😀\"],\"fields\":["
                     R"({"label":"卡号","value":"\"q\" \\b\\\ta"},null,null,)"
                     R"({"label":"卡内余额 ","value":" 1:2：3"},null],)"
                     R"("balance":null,"unit":null,"validUntil":null})"
                     "\n");
  EXPECT_EQ(run.err, "");
}

// An empty result (a result page without the card's record) has no lines in
// the JSON form, as always (the text form shows it as one empty line).
TEST(CliJson, EmptyResultHasNoLines) {
  ScriptedServer server(ScriptedReply::Bytes(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n返回首页"));
  const ProgramRun run = RunProgram({"--json", Server(server), "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, R"({"card":"1","outcome":"found","lines":[],"fields":[],)"
                     R"("balance":null,"unit":null,"validUntil":null})"
                     "\n");
}

// A line of megabytes goes out whole and unchanged in both forms, its
// Chinese characters and escapes included, however the output is cut on its
// way (on Windows it is converted a megabyte at a time).
TEST(CliJson, LongLineGoesOutWhole) {
  // The "x" puts the megabyte marks of both forms inside a character.
  std::string line = "x";
  std::string shown = "x";
  std::string escaped = "x";
  for (int i = 0; i < 600'000; ++i) {
    const bool control = i % 1000 == 999;
    line += control ? "\x1b" : "卡";
    shown += control ? "\\x1b" : "卡";
    escaped += control ? "\\u001b" : "卡";
  }
  const ScriptedReply reply = ScriptedReply::Bytes(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
      "<form></form><td bgcolor='#E4F2F3'>卡号：" +
      line + "</td></tr></table><br><a>返回首页</a>");
  ScriptedServer server({reply, reply});
  const ProgramRun text = RunProgram({Server(server), "1"});
  EXPECT_EQ(text.status, 0);
  EXPECT_TRUE(text.out == "卡号：" + shown + "\n") << text.out.size();
  const ProgramRun json = RunProgram({"--json", Server(server), "1"});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(json.out == R"({"card":"1","outcome":"found","lines":["卡号：)" + escaped +
                              R"("],"fields":[{"label":"卡号","value":")" + escaped +
                              R"("}],"balance":null,"unit":null,"validUntil":null})"
                              "\n")
      << json.out.size();
}

// ---- card numbers from standard input ("-") ---------------------------------

// "-" reads numbers from standard input, one a line, in its place among the
// numbers of the command line; blank lines are skipped, each line counts up
// to its first line break, and each card is reported as if it had been given
// as an argument.
TEST(CliStdin, NumbersOneALine) {
  Standin standin;
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"two lines", {"-"}, "10000001\n10000002\n", kCard1Json + kCard2Json, "", 0},
      {"no line feed at the end", {"-"}, "10000001\n10000002", kCard1Json + kCard2Json, "", 0},
      {"CR LF lines, blank lines, spaces",
       {"-"},
       "\r\n  \n10000001\r\n\n\t\n1000 0002\r\n",
       kCard1Json + R"({"card":"1000 0002","outcome":"found",)" +
           kCard2Json.substr(kCard2Json.find("\"lines\"")),
       "",
       0},
      {"among other numbers, in its place",
       {"12345", "-", "10000002"},
       "10000001\n",
       kUnknownJson + kCard1Json + kCard2Json,
       "",
       1},
      {"after --", {"--", "-"}, "10000001\n", kCard1Json, "", 0},
      {"nothing on standard input", {"-"}, "", "", "", 0},
      {"the worst status", {"-"}, "99999999\n10000001\n", kErrorJson + kCard1Json, "", 2},
      {"a line too long: refused, the others asked for",
       {"-"},
       "10000001\n" + std::string(257, '1') + "\n10000002\n",
       kCard1Json + kCard2Json,
       "lanxitong-query: standard input, line 2: longer than 256 bytes; not a card number"
       " (the rest of the line is skipped)\n",
       2},
      {"an endless line: refused without holding it",
       {"-"},
       std::string(8 << 20, '7'),
       "",
       "lanxitong-query: standard input, line 1: longer than 256 bytes; not a card number"
       " (the rest of the line is skipped)\n",
       2},
      {"a line of the longest length", {"-"}, std::string(256, ' ') + "\n", "", "", 0},
      {"not UTF-8",
       {"-"},
       "1\xff\n10000001\n",
       kCard1Json,
       "lanxitong-query: standard input, line 1: not valid UTF-8\n",
       2},
      // Standard input is bytes on every system: a Ctrl+Z byte (0x1A) is a
      // line's content, not the end of the input as in the text mode of
      // Windows' C runtime, and a line counts up to its first CR as on Linux.
      {"a Ctrl+Z byte is no end of the input",
       {"-"},
       "10000001\r\n\x1a\r\n10000002\r\n",
       kCard1Json + kCtrlZJson + kCard2Json,
       "",
       1},
      {"a Ctrl+Z byte last, after a number",
       {"-"},
       "10000001\n\x1a",
       kCard1Json + kCtrlZJson,
       "",
       1},
      {"a line up to its first CR", {"-"}, "10000001\r2\r\n", kCard1Json, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--json", standin.Option()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunProgram(args, {}, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// In text form every card is named in its messages, as with several numbers.
TEST(CliStdin, TextNamesEachCard) {
  Standin standin;
  const ProgramRun run = RunProgram({standin.Option(), "-"}, {}, "10000001\n12345\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kCard1Text);
  EXPECT_EQ(run.err, "lanxitong-query: 12345: card not found\n");
}

// "-" may be given once; the command line is checked before anything is read
// or asked for.
TEST(CliStdin, OnlyOnce) {
  ScriptedServer server(ScriptedReply::Bytes(kPage));
  const ProgramRun run = RunProgram({Server(server), "-", "1", "-"}, {}, "2\n");
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "lanxitong-query: - (card numbers from standard input) may be given only once\n"
            "Try 'lanxitong-query --help'.\n");
  EXPECT_EQ(server.Connections(), 0u);
}

}  // namespace
}  // namespace lanxitong
