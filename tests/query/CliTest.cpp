// lanxitong-query run as a program: its exit status, and its stdout and stderr
// byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScriptedServer.h"

extern char** environ;

namespace lanxitong {
namespace {

using test::ScriptedReply;
using test::ScriptedServer;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the program with `args`, stdin from /dev/null, stdout and stderr into
// files, and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnvironment = {}) {
  char dir[] = "/tmp/lanxitong-cli-XXXXXX";
  if (!mkdtemp(dir)) {
    ADD_FAILURE() << "mkdtemp failed";
    return {};
  }
  const std::string outPath = std::string(dir) + "/out";
  const std::string errPath = std::string(dir) + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> all = {LANXITONG_QUERY_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment = extraEnvironment;
  std::vector<char*> envp;
  for (auto& entry : environment) {
    envp.push_back(entry.data());
  }
  for (char** entry = environ; *entry; ++entry) {
    envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    ADD_FAILURE() << "cannot start " << argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  rmdir(dir);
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

TEST(Cli, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--server", "127.0.0.1:1"},
      {"--bogus", "1"},
      {"1", "2"},
      {""},
      {"--server"},
      {"--server", "127.0.0.1:0", "1"},
      {"--server", "127.0.0.1:65536", "1"},
      {"--server", "127.0.0.1:", "1"},
      {"--server", "127.0.0.1:+80", "1"},
      {"--server", ":80", "1"},
      {"--server", "a b", "1"},
      {"--server", "host/path", "1"},
      {"\xff"},              // not UTF-8
      {"1\xc3"},             // cut sequence
      {"\xc0\xb1"},          // overlong
      {"\xed\xa0\x80"},      // surrogate
      {"\xf4\x90\x80\x80"},  // above U+10FFFF
  };
  for (const auto& args : cases) {
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.status, 64) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
  }
}

// Only a CR LF pair becomes LF: a lone CR or LF inside a line is the page's.
TEST(Cli, OnlyCrLfBecomesLf) {
  ScriptedServer server(
      ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
                           "<form></form><td bgcolor='#E4F2F3'>卡号：a\rb\nc<br>卡内余额：12.34<br>"
                           "卡有效截止：2030-12-31</td></tr></table><br><a>返回首页</a>"));
  const ProgramRun run = RunProgram({Server(server), "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "卡号：a\rb\nc\n卡内余额：12.34\n卡有效截止：2030-12-31\n");
}

TEST(Cli, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun run = RunProgram({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out.rfind("usage: lanxitong-query [--server HOST[:PORT]] CARD-NUMBER\n", 0), 0u)
        << option;
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  64 "}) {
      EXPECT_NE(run.out.find(status), std::string::npos)
          << option << " lacks exit status" << status;
    }
    EXPECT_NE(run.out.find("card not found"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  const ProgramRun run = RunProgram({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "lanxitong-query 1.0\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace lanxitong
