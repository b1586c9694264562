// lanxitong-standin-server: plays the card operator's query server on a
// loopback address, for the demo run, the benchmarks and the tests.
#include <lanxitong/BuildSettings.h>
#include <asio.hpp>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/CardBook.h"
#include "tools/Site.h"
#include "tools/StandinServer.h"

namespace fs = std::filesystem;
using namespace lanxitong::standin;

namespace {

constexpr std::string_view kProgram = "lanxitong-standin-server";
// Exit statuses, as its manual page gives them: 64 (EX_USAGE) for a usage
// error or a cards file it cannot read, 1 when it cannot listen.
constexpr int kUsageError = 64;
// Also the status for other failures once the cards are loaded, such as a port file that cannot be
// written.
constexpr int kCannotServe = 1;

// Where the stand-in listens unless told otherwise: where a demonstration
// build's programs ask.
const std::string kDefaultListen = "127.0.0.1:" + std::to_string(lanxitong::QueryServerPort);

// The help text; `cards` is the cards file this copy reads by default.
std::string Usage(const fs::path& cards) {
  std::string usage =
      R"(Usage: lanxitong-standin-server [--listen ADDR:PORT] [--data FILE] [--port-file FILE]
                                [--idle-exit SECONDS] [--request-timeout SECONDS]

Plays the card operator's query server on a loopback address, with sample
cards, for a demonstration build of lanxitong and lanxitong-query.

  --listen ADDR:PORT         where to listen (default @LISTEN@); ADDR must be
                             in 127.0.0.0/8 or [::1]; port 0 picks a free port
  --data FILE                the sample cards; by default an installed copy
                             reads the cards installed with it, a copy in a
                             build folder the cards.txt beside it. This copy:
                             @CARDS@
  --port-file FILE           also write the chosen port to FILE
  --idle-exit SECONDS        stop after SECONDS without a connection
  --request-timeout SECONDS  time a client has to send its request (default 5)

Prints "listening on ADDR:PORT" once it listens. SIGINT and SIGTERM stop it.
Exit status: 0 when stopped, 64 for a usage error or a cards file it cannot
read, 1 when it cannot listen.
)";
  // The counts 8 and 7 are the lengths of the two marks. A mark missing from the text above would
  // make replace throw std::out_of_range, so text and calls must change together.
  usage.replace(usage.find("@LISTEN@"), 8, kDefaultListen);
  usage.replace(usage.find("@CARDS@"), 7, cards.string());
  return usage;
}

struct Options {
  std::string listen = kDefaultListen;
  std::optional<fs::path> data;
  std::optional<fs::path> portFile;
  std::optional<std::chrono::milliseconds> idleExit;
  std::chrono::milliseconds requestTimeout{5'000};
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes digits only: 30 gives 30000 milliseconds, while 5s, -1, 0 and an empty value are refused.
// The option name serves the error message.
std::chrono::milliseconds Seconds(std::string_view option, std::string_view value) {
  unsigned seconds = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds == 0 ||
      seconds > 86'400) {
    throw UsageError(std::string(option) + " takes a whole number of seconds from 1 to 86400");
  }
  return std::chrono::seconds(seconds);
}

// cards.txt beside the executable (the build copies it there), else where
// an installed copy keeps it (share/lanxitong-standin-server beside the
// executable's bin folder), else the one in the source tree the program was
// built from.
fs::path DefaultDataFile(const char* argv0) {
  std::error_code ec;
  // The link names the running executable even when it was started through PATH, where argv[0] may
  // be a bare name. That name is used only if the link cannot be read.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  if (!ec) {
    // The checks below pass ec, so a missing or unreadable candidate counts as not found instead
    // of throwing.
    const fs::path beside = exe.parent_path() / "cards.txt";
    if (fs::is_regular_file(beside, ec)) return beside;
    // Two steps up from the executable: /usr/bin/NAME leads to /usr, and from there into share.
    const fs::path installed =
        exe.parent_path().parent_path() / "share" / "lanxitong-standin-server" / "cards.txt";
    if (fs::is_regular_file(installed, ec)) return installed;
  }
  return fs::path(LANXITONG_STANDIN_SOURCE_CARDS);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool inlineValue = false;
    // Splits at the first equals sign, so --data=a=b gives the value a=b. An empty value after the
    // sign counts as given, and the next argument is not consumed.
    if (const std::size_t eq = arg.find('=');
        arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    // Exits at once, so arguments after it are not looked at, though a mistake before it has
    // already been reported.
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage(DefaultDataFile(argv[0]));
      std::exit(0);
    }
    // Tested before a value is fetched, so that an unknown option at the end is called unknown
    // rather than said to lack a value. It also lets the last branch below stand for
    // --request-timeout; a new option needs an entry in both places.
    const bool known = arg == "--listen" || arg == "--data" || arg == "--port-file" ||
                       arg == "--idle-exit" || arg == "--request-timeout";
    if (!known) throw UsageError("unknown argument \"" + std::string(arg) + "\"");
    if (!inlineValue) {
      if (i + 1 >= argc) throw UsageError(std::string(arg) + " needs a value");
      value = argv[++i];
    }
    // An option given twice keeps its last value.
    if (arg == "--listen") {
      options.listen = value;
    } else if (arg == "--data") {
      options.data = fs::path(value);
    } else if (arg == "--port-file") {
      options.portFile = fs::path(value);
    } else if (arg == "--idle-exit") {
      options.idleExit = Seconds(arg, value);
    } else {
      options.requestTimeout = Seconds(arg, value);
    }
  }
  return options;
}

// Written whole: a temporary file beside it, then renamed over it, so a
// reader never sees half a number.
void WritePortFile(const fs::path& file, unsigned short port) {
  fs::path temporary = file;
  // Appends to the name, so port.txt becomes port.txt.tmp in the same folder; a rename cannot
  // cross file systems.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << port << '\n';
    // Closed before the check, because buffered bytes may reach the file only now and a failure
    // shows in the stream's state afterwards.
    out.close();
    if (!out) throw std::runtime_error("cannot write the port file " + temporary.string());
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw std::runtime_error("cannot write the port file " + file.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  asio::ip::tcp::endpoint at;
  try {
    options = ParseOptions(argc, argv);
    // Parsed within this block so that a bad address counts as a usage error and brings the help
    // text with it.
    at = ParseListenAddress(options.listen);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n\n" << Usage(DefaultDataFile(argv[0]));
    return kUsageError;
  }

  std::shared_ptr<const Site> site;
  try {
    const fs::path data = options.data ? *options.data : DefaultDataFile(argv[0]);
    // Loaded before anything listens, so a bad cards file ends the program without a port having
    // been opened.
    site = std::make_shared<const Site>(LoadCards(data));
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << '\n';
    return kUsageError;
  }

  try {
    // Declared first and so destroyed last: the signal set and the server both use it.
    asio::io_context io;
    asio::signal_set signals(io, SIGINT, SIGTERM);
    std::string why;

    ServerSettings settings;
    settings.requestTimeout = options.requestTimeout;
    settings.idleExit = options.idleExit;
    // Runs for either kind of stop. The signal handler fills why before it calls Stop, so an empty
    // why means the idle exit. Cancelling the signal wait matters in that case: while it is
    // pending, io.run would not return.
    settings.onStop = [&] {
      if (why.empty()) why = "after the idle time";
      signals.cancel();
    };
    // An optional lets the server be built inside the inner try, which words listening failures
    // for the user, and still live on after it.
    std::optional<StandinServer> listening;
    try {
      listening.emplace(io, at, site, std::move(settings));
    } catch (const std::system_error& e) {
      std::cerr << kProgram << ": " << ListenFailureText(at, e.code()) << '\n';
      return kCannotServe;
    }
    StandinServer& server = *listening;
    signals.async_wait([&](const asio::error_code& ec, int signal) {
      // The wait was cancelled by onStop, so the server has already stopped.
      if (ec) return;
      why = signal == SIGINT ? "on SIGINT" : "on SIGTERM";
      server.Stop();
    });

    const unsigned short port = server.LocalEndpoint().port();
    // The server is listening by now, so a client that finds the file can connect; its connection
    // waits in the system's queue until io.run starts. The file is complete before the line below
    // is printed.
    if (options.portFile) WritePortFile(*options.portFile, port);
    // endl flushes, so a program reading this through a pipe gets the line at once.
    std::cout << "listening on " << FormatEndpoint(server.LocalEndpoint()) << std::endl;

    // Returns when no work is left: the accept, the timers, the signal wait and the handlers of
    // the connections have all ended.
    io.run();
    std::cerr << kProgram << ": stopped " << why << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << '\n';
    return kCannotServe;
  }
}
