// lanxitong-query's output on a pipe and on a pseudo-terminal (POSIX): what
// a hostile server's record may do to the terminal of the person reading it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using test::ScriptedReply;
using test::ScriptedServer;

std::string Server(const ScriptedServer& server) {
  return "--server=127.0.0.1:" + std::to_string(server.Port());
}

// Appends what `reader` gives until its end (EOF on a pipe, EIO on a
// terminal whose other end closed) or until nothing comes for 30 s (the
// program hangs: the test fails on what is missing), and closes it.
void ReadToEnd(int reader, std::string& out) {
  char buffer[4096];
  for (;;) {
    pollfd ready{reader, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) break;
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(reader);
}

// Runs the program with its stdout and stderr on a pipe, or on a
// pseudo-terminal, as a person's terminal would be, and answers all it wrote.
std::string RunOn(bool terminal, const std::vector<std::string>& args) {
  std::vector<std::string> all = {LANXITONG_QUERY_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int reader = -1;
  pid_t pid = -1;
  if (terminal) {
    pid = forkpty(&reader, nullptr, nullptr, nullptr);
  } else {
    int ends[2];
    if (pipe(ends) != 0) return {};
    pid = fork();
    if (pid == 0) {
      dup2(ends[1], 1);
      dup2(ends[1], 2);
    }
    close(ends[1]);
    reader = ends[0];
  }
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return {};
  }
  std::string out;
  ReadToEnd(reader, out);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the program did not end by itself";
  return out;
}

// A record holding what a hostile server would send a terminal: ESC and CSI
// sequences that clear the screen and move the cursor, BEL, OSC 0 (the title)
// and OSC 52 (the clipboard), their C1 forms, a lone CR that would overwrite
// the line's start, and the bidirectional controls that make a balance read
// as another. Neither a pipe nor a terminal receives any of them: each shows
// as its escape, on the line where it stood, and the CR ends its line (as in
// the window) with the program's own line feed.
TEST(CliTerminal, ServerControlsNeverReachTheTerminal) {
  const std::string record =
      "卡号：1\x1b[2J\x1b[H\x07<br>卡内余额：\x1b]52;c;ZWNobyBwd25lZA==\x07 9999.00\r12.34"
      "\xc2\x9b"
      "31m\xc2\x9d"
      "0;pwned\xc2\x9c<br>卡有效截止：\xe2\x80\xae"
      "13-21-0302"
      "\xe2\x80\xac\xe2\x81\xa6x\xe2\x81\xa9\x1b]0;title\x1b\\";
  const std::string page =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
      "<form></form><td bgcolor='#E4F2F3'>" +
      record + "</td></tr></table><br><a>返回首页</a>";
  const std::string shown =
      "卡号：1\\x1b[2J\\x1b[H\\x07\n"
      "卡内余额：\\x1b]52;c;ZWNobyBwd25lZA==\\x07 9999.00\n"
      "12.34\\x9b31m\\x9d0;pwned\\x9c\n"
      "卡有效截止：\\u202e13-21-0302\\u202c\\u2066x\\u2069\\x1b]0;title\\x1b\\\n";
  // Bytes that must not reach the other end: C0 controls but LF (and CR, which
  // the terminal itself adds before each LF), DEL, C1 in UTF-8, and the
  // bidirectional controls U+202A..U+202E and U+2066..U+2069 in UTF-8.
  const auto acting = [](const std::string& out) {
    std::string found;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      const bool c1 = c == 0xC2 && i + 1 < out.size() &&
                      static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(out[i + 1]) <= 0x9F;
      const auto third = [&](unsigned char low, unsigned char high) {
        return i + 2 < out.size() && static_cast<unsigned char>(out[i + 2]) >= low &&
               static_cast<unsigned char>(out[i + 2]) <= high;
      };
      const bool bidi = (out.compare(i, 2, "\xe2\x80") == 0 && third(0xAA, 0xAE)) ||
                        (out.compare(i, 2, "\xe2\x81") == 0 && third(0xA6, 0xA9));
      if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F || c1 || bidi) {
        found += " @" + std::to_string(i);
      }
    }
    return found;
  };
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    ScriptedServer server(
        {ScriptedReply::Bytes(page), ScriptedReply::Bytes(page), ScriptedReply::Bytes(page)});
    std::string out = RunOn(terminal, {Server(server), "1"});
    EXPECT_EQ(acting(out), "") << out;
    // The terminal turns each LF into CR LF (onlcr); nothing else changes.
    if (terminal) {
      EXPECT_EQ(out.find("\r\n\r\n"), std::string::npos);
      std::string plain;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) plain += out[i];
      }
      out = plain;
    }
    EXPECT_EQ(out, shown);
    // The JSON form.
    const std::string json = RunOn(terminal, {"--json", Server(server), "1"});
    EXPECT_EQ(acting(json), "") << json;
    EXPECT_NE(json.find(R"(\u001b]52;c;)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"(\u009b31m)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"(\u202e13-21-0302)"), std::string::npos) << json;
  }
}

// A line on standard input that goes on past the bound is refused as soon as
// it passes it, with its line number, while the line has not ended (a stray
// file, or a writer that never sends a line feed); what follows the line is
// read on.
TEST(CliStdin, LongLineRefusedWhileItRunsOn) {
  int input[2], errors[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(errors), 0);
  std::string program = LANXITONG_QUERY_PROGRAM, server = "--server=127.0.0.1:1", dash = "-";
  char* argv[] = {program.data(), server.data(), dash.data(), nullptr};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(errors[1], 2);
    close(input[1]);
    close(errors[0]);
    execv(argv[0], argv);
    _exit(127);
  }
  close(input[0]);
  close(errors[1]);
  const std::string start(300, '1');
  ASSERT_EQ(write(input[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  // The message comes while the line is still open.
  std::string said;
  char buffer[512];
  while (said.find('\n') == std::string::npos) {
    pollfd ready{errors[0], POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    const ssize_t n = read(errors[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(said,
            "lanxitong-query: standard input, line 1: longer than 256 bytes; not a card number"
            " (the rest of the line is skipped)\n");
  // The rest of the line is dropped; the next line is line 2.
  const std::string rest = std::string(5000, '2') + "\n\xff\n";
  ASSERT_EQ(write(input[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(input[1]);
  ReadToEnd(errors[0], said);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(said.find("standard input, line 2: not valid UTF-8"), std::string::npos) << said;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// A standard output that takes nothing (a full disk: /dev/full) ends the run
// at once, in either form and however many pieces the report has: one message,
// status 2, and the next card is not asked for.
TEST(CliOutput, FailedWriteEndsTheRun) {
  std::string record;
  while (record.size() < 300 * 1024) record += "卡号：1<br>\x1b[2J<br>";
  const std::string page =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
      "<form></form><td bgcolor='#E4F2F3'>" +
      record + "</td></tr></table><br><a>返回首页</a>";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    ScriptedServer server({ScriptedReply::Bytes(page), ScriptedReply::Bytes(page)});
    std::vector<std::string> all = {LANXITONG_QUERY_PROGRAM, Server(server), "1", "2"};
    if (json) all.insert(all.begin() + 1, "--json");
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      dup2(errors[1], 2);
      close(errors[0]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(errors[1]);
    std::string said;
    ReadToEnd(errors[0], said);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(said, "lanxitong-query: cannot write the result\n");
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

}  // namespace
}  // namespace lanxitong
