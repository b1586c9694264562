// The program itself, run as a child process: what scripts and other tests
// rely on (the "listening on" line, the port file, stopping by itself or by a
// signal, refusing addresses beyond the machine).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "tests/tools/TestClient.h"

// POSIX leaves the declaration of environ to the program. ServerProcess hands it to posix_spawn,
// so the server runs with the test's own environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The server program with its output in pipes; killed and reaped when the
// test ends, whatever happened.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2];
    int err[2];
    // O_CLOEXEC keeps these four descriptors out of the programs started later; the copies made by
    // dup2 below do not carry the flag, so the server keeps its output. The parent closes both
    // write ends after the spawn, or a read here would never meet the end of output when the
    // server exits.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    args.insert(args.begin(), STANDIN_SERVER_EXE);
    std::vector<char*> argv;
    // The pointers are taken only after the program's name has been inserted, since an insertion
    // may move the strings. They stay good through the spawn because args is this constructor's
    // own copy.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, STANDIN_SERVER_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    // posix_spawn returns the error number itself and does not promise a usable pid on failure, so
    // rc is what decides.
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("posix_spawn failed");
    }
  }

  ~ServerProcess() {
    // Once WaitExit has reaped the process, its number may belong to another one, so it must not
    // be signalled again. The test for a positive pid matters too: kill with -1 would reach every
    // process the user may signal.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  // A copy would kill the same process and close the same descriptors a second time.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The first line on standard output, or empty when none comes in time.
  std::string FirstLine(std::chrono::milliseconds bound = 30s) {
    std::string line;
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      pollfd fd{out_, POLLIN, 0};
      // Waiting in steps of 100 ms lets the loop look at the deadline even when the server prints
      // nothing.
      if (::poll(&fd, 1, 100) <= 0) continue;
      char c = 0;
      // One byte at a time, so that nothing after the newline is taken from the pipe; Output can
      // still return it. An exit without a full line ends the loop at once instead of using up the
      // bound.
      if (::read(out_, &c, 1) != 1) break;  // end of output
      if (c == '\n') return line;
      line += c;
    }
    // A line that was begun but not ended is dropped, so a caller sees either a whole line or an
    // empty string.
    return {};
  }

  // Everything on standard error so far (call after the exit).
  std::string ErrorOutput() { return ReadAll(err_); }
  // Everything on standard output so far (call after the exit).
  std::string Output() { return ReadAll(out_); }

  // Call it before WaitExit has seen the end, while the pid still belongs to the server.
  void Signal(int signal) { ::kill(pid_, signal); }

  // The exit code, or nothing when the process has not ended within `bound`
  // (or ended by a signal).
  std::optional<int> WaitExit(std::chrono::milliseconds bound = 30s) {
    // Call it until it has reported the end, not after: a reaped child can't be waited for again,
    // and a further call would use up its bound and return nothing. The pipes are not read
    // meanwhile, so the server's output has to fit in them.
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        // Death by a signal gives no code. A test that sends SIGTERM and expects 0 therefore
        // passes only if the server catches the signal and exits by itself.
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // With O_NONBLOCK set, the loop ends at the end of output (0) as well as on an empty pipe that
    // is still open (-1), so it can't hang. What is read is gone from the pipe: a second call
    // returns only newer text.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
};

std::uint16_t PortOf(const std::string& line) {
  static const std::regex pattern(R"(listening on 127\.0\.0\.1:(\d+))");
  std::smatch match;
  if (!std::regex_match(line, match, pattern)) {
    ADD_FAILURE() << "unexpected first line: \"" << line << "\"";
    return 0;
  }
  return static_cast<std::uint16_t>(std::stoi(match[1]));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration. A file that can't be opened gives an empty string, not an error.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

TEST(ServerProgram, AnnouncesItsPortServesAndStopsOnSigterm) {
  const std::string portFile = standin_test::TempPath("port");
  // Port 0 lets the system pick a free port, so tests can run side by side. The idle time of 120
  // seconds is far beyond what the test needs and ends a server that was left behind.
  ServerProcess server({"--listen", "127.0.0.1:0", "--port-file", portFile, "--idle-exit", "120"});
  const std::uint16_t port = PortOf(server.FirstLine());
  ASSERT_NE(port, 0);
  // The file is read as soon as the line has arrived, so this also holds the server to writing the
  // port file before it announces itself.
  EXPECT_EQ(ReadFile(portFile), std::to_string(port) + "\n");

  // With no --data, the cards beside the program are served.
  const auto reply = standin_test::Get(port, "/lxtnet/qryCard.do?cardno=10000001");
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(standin_test::GbkToUtf8(reply.body).find("卡号：10000001<br>"), std::string::npos);

  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0);
  EXPECT_NE(server.ErrorOutput().find("stopped on SIGTERM"), std::string::npos);
  std::filesystem::remove(portFile);
}

TEST(ServerProgram, StopsOnSigint) {
  // Here the options are joined to their values by "=", the other accepted spelling.
  ServerProcess server({"--listen=127.0.0.1:0", "--idle-exit=120"});
  ASSERT_NE(PortOf(server.FirstLine()), 0);
  server.Signal(SIGINT);
  EXPECT_EQ(server.WaitExit(), 0);
}

TEST(ServerProgram, StopsByItselfWhenIdle) {
  ServerProcess server({"--listen", "127.0.0.1:0", "--idle-exit", "1"});
  const std::uint16_t port = PortOf(server.FirstLine());
  ASSERT_NE(port, 0);
  EXPECT_EQ(standin_test::Get(port, "/").status, 200);
  // One idle second against a bound of 30: no signal is sent, so the exit has to come from the
  // server's own timer.
  EXPECT_EQ(server.WaitExit(), 0);
  EXPECT_NE(server.ErrorOutput().find("stopped after the idle time"), std::string::npos);
}

TEST(ServerProgram, ServesTheCardsOfTheDataFileGiven) {
  const std::string data = standin_test::TempPath("cards.txt");
  { std::ofstream(data) << "# one card\n4242  7.00  2029-09-09\n"; }
  // The braces above end the temporary stream, which flushes and closes the file before the server
  // opens it.
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data, "--idle-exit", "120"});
  const std::uint16_t port = PortOf(server.FirstLine());
  ASSERT_NE(port, 0);
  EXPECT_NE(standin_test::GbkToUtf8(standin_test::Get(port, "/lxtnet/qryCard.do?cardno=4242").body)
                .find("卡号：4242<br>卡内余额：7.00元<br>卡有效截止：2029-09-09"),
            std::string::npos);
  // Card 10000001 is not in the given file, so its page must lack the bytes looked for. They are
  // compared undecoded, against the body as sent.
  EXPECT_EQ(standin_test::Get(port, "/lxtnet/qryCard.do?cardno=10000001")
                .body.find("\xB7\xB5\xBB\xD8\xCA\xD7\xD2\xB3"),
            std::string::npos);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0);
  std::filesystem::remove(data);
}

TEST(ServerProgram, RefusesToListenBeyondLoopback) {
  for (const char* address : {"0.0.0.0:0", "192.168.1.1:8080", "10.0.0.1:0", "[::]:0",
                              "[::ffff:127.0.0.1]:0", "localhost:0"}) {
    SCOPED_TRACE(address);
    ServerProcess server({"--listen", address, "--idle-exit", "5"});
    // The end of output makes FirstLine return empty at once, so the 10 seconds pass only if a
    // server stays up in silence. The exit code then tells a refusal from such a silence.
    EXPECT_EQ(server.FirstLine(10s), "");
    EXPECT_EQ(server.WaitExit(), 64);
    EXPECT_NE(server.ErrorOutput().find("listen address"), std::string::npos);
  }
}

TEST(ServerProgram, RefusesBadArgumentsAndBadDataWithAClearMessage) {
  const std::string badData = standin_test::TempPath("bad-cards.txt");
  { std::ofstream(badData) << "10000001 12.34 2030-12-31\n10000002 lots 2030-12-31\n"; }
  const struct {
    std::vector<std::string> args;
    std::string messagePart;
  } cases[] = {
      {{"--listen", "127.0.0.1:0", "--data", badData}, "line 2: balance"},
      {{"--listen", "127.0.0.1:0", "--data", standin_test::TempPath("none.txt")},
       "cannot be opened"},
      {{"--listen", "127.0.0.1:0", "--idle-exit", "0"}, "--idle-exit takes"},
      {{"--listen", "127.0.0.1:0", "--idle-exit", "soon"}, "--idle-exit takes"},
      {{"--listen"}, "--listen needs a value"},
      {{"--port", "8080"}, "unknown argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.messagePart);
    ServerProcess server(c.args);
    EXPECT_EQ(server.WaitExit(), 64);  // as its manual page says
    EXPECT_NE(server.ErrorOutput().find(c.messagePart), std::string::npos);
  }
  std::filesystem::remove(badData);
}

// A second server at the address of a first one names the address and what
// may hold it, and exits 1.
TEST(ServerProgram, SaysWhatMayHoldAnAddressInUse) {
  ServerProcess first({"--listen", "127.0.0.1:0", "--idle-exit", "120"});
  const std::uint16_t port = PortOf(first.FirstLine());
  ASSERT_NE(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ServerProcess second({"--listen", address, "--idle-exit", "5"});
  // Code 1 marks a failure met while running, as opposed to the 64 of wrong arguments or data. The
  // first server must hold the port until this point, which is why it is stopped last.
  EXPECT_EQ(second.WaitExit(), 1);
  const std::string error = second.ErrorOutput();
  EXPECT_NE(error.find("cannot listen on " + address + ": the address is in use"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("another stand-in server, or another program, already listens there"),
            std::string::npos)
      << error;
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(), 0);
}

// --help says where the sample cards come from in the user's terms, with the
// file this copy reads (in the build: the one beside it).
TEST(ServerProgram, HelpNamesTheCardsThisCopyReads) {
  ServerProcess server({"--help"});
  EXPECT_EQ(server.WaitExit(), 0);
  const std::string help = server.Output();
  const std::string beside =
      (std::filesystem::path(STANDIN_SERVER_EXE).parent_path() / "cards.txt").string();
  EXPECT_NE(help.find("an installed copy"), std::string::npos) << help;
  EXPECT_NE(help.find("a copy in a\n                             build folder"), std::string::npos)
      << help;
  // The line breaks and indents are part of the text looked for, so wrapping the help differently
  // fails here.
  EXPECT_NE(help.find("This copy:\n                             " + beside + "\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("source tree"), std::string::npos) << help;
  EXPECT_NE(help.find("64 for a usage error"), std::string::npos) << help;
}

// The manual page names every sample card of the cards file.
TEST(ServerProgram, ManualPageListsEverySampleCard) {
  const std::string page = ReadFile(STANDIN_MANUAL_PAGE);
  ASSERT_FALSE(page.empty());
  std::ifstream cards(STANDIN_SOURCE_CARDS);
  std::string line;
  int listed = 0;
  while (std::getline(cards, line)) {
    // The number ends at the first blank, tab or "#": "10000001  12.34" gives 10000001. A comment
    // line or an empty one gives an empty number and is skipped.
    const std::string number = line.substr(0, line.find_first_of(" \t#"));
    if (number.empty()) continue;
    ++listed;
    EXPECT_NE(page.find(number), std::string::npos) << number << " is not in the manual page";
  }
  // Without this, a cards file that can't be opened would skip the loop and let the test pass.
  EXPECT_GT(listed, 0);
}

TEST(ServerProgram, PortFileThatCannotBeWrittenIsAnError) {
  // A path under a regular file: no write can succeed, root or not.
  const std::string file = standin_test::TempPath("plain-file");
  { std::ofstream(file) << "x"; }
  ServerProcess server({"--listen", "127.0.0.1:0", "--port-file", file + "/port"});
  // No idle time is given, so a server that carried on regardless would fail this by the bound and
  // be killed by the destructor.
  EXPECT_EQ(server.WaitExit(), 1);
  EXPECT_NE(server.ErrorOutput().find("port file"), std::string::npos);
  std::filesystem::remove(file);
}

}  // namespace
