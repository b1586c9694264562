// lanxitong-window-soak: feeds the real window long random sequences of user
// actions against a loopback query server and checks its invariants after
// every action.
//
//   lanxitong-window-soak [--seed N] [--seeds N] [--actions N] [--duration S]
//                         [--replay FILE]... [--regressions FILE] [--stall S]
//                         [--print] [--verbose]
//
// Seeds N, N+1, ... are run, each with a fresh window, settings file and
// clipboard, --actions actions each (default 2000); --seeds gives their number
// (default 1), --duration runs seeds until S seconds have passed instead (the
// last one is cut short). --replay runs the actions of FILE (one per line, as
// --verbose and the failure report print them); --regressions runs every case
// that FILE lists (a line "seed N actions M", or the name of an action file
// beside it). --print writes the actions a seed draws, without running them.
// A failure prints the seed and the action count and exits with 1; a crash or
// a sanitizer report prints them as the process dies; --stall (default 120)
// aborts a run in which no action has ended for S seconds.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/soak/Actions.h"
#include "tests/ui/soak/Random.h"
#include "tests/ui/soak/Soak.h"
#include "tests/ui/soak/SoakWindow.h"

using namespace lanxitong::soak;

namespace {

bool g_verbose = false;

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg || g_verbose) {
    std::fprintf(stderr, "qt: %s\n", qPrintable(message));
  }
  if (type == QtFatalMsg) std::abort();
}

std::optional<std::vector<Action>> ReadActions(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::vector<Action> actions;
  std::string line;
  while (std::getline(in, line)) {
    // Lines may carry the action number of a failure report in front.
    const auto start = line.find_first_not_of(" \t0123456789");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::optional<Action> action = Parse(line.substr(start));
    if (!action) {
      std::fprintf(stderr, "lanxitong-window-soak: %s: not an action: %s\n", file.string().c_str(),
                   line.c_str());
      std::exit(64);
    }
    actions.push_back(*action);
  }
  return actions;
}

struct Case {
  std::uint64_t seed = 1;
  long actions = 0;
  std::optional<std::vector<Action>> replay;
  std::string name;
};

int Usage() {
  std::fprintf(stderr,
               "usage: lanxitong-window-soak [--seed N] [--seeds N] [--actions N] [--duration S]\n"
               "                             [--replay FILE]... [--regressions FILE] [--stall S]\n"
               "                             [--print] [--verbose]\n");
  return 64;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::uint64_t seed = 1;
  long seeds = 1;
  long actions = 2000;
  double duration = 0;
  double stall = 120;
  bool print = false;
  std::vector<Case> cases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    try {
      if (arg == "--seed" && hasValue) {
        seed = std::stoull(argv[++i]);
      } else if (arg == "--seeds" && hasValue) {
        seeds = std::stol(argv[++i]);
      } else if (arg == "--actions" && hasValue) {
        actions = std::stol(argv[++i]);
      } else if (arg == "--duration" && hasValue) {
        duration = std::stod(argv[++i]);
      } else if (arg == "--stall" && hasValue) {
        stall = std::stod(argv[++i]);
      } else if (arg == "--replay" && hasValue) {
        Case c;
        c.name = argv[++i];
        c.replay = ReadActions(c.name);
        if (!c.replay) {
          std::fprintf(stderr, "lanxitong-window-soak: cannot read %s\n", c.name.c_str());
          return 66;
        }
        cases.push_back(std::move(c));
      } else if (arg == "--regressions" && hasValue) {
        const std::filesystem::path list = argv[++i];
        std::ifstream in(list);
        if (!in) {
          std::fprintf(stderr, "lanxitong-window-soak: cannot read %s\n", list.string().c_str());
          return 66;
        }
        std::string line;
        while (std::getline(in, line)) {
          if (line.empty() || line[0] == '#') continue;
          Case c;
          unsigned long long caseSeed = 0;
          if (std::sscanf(line.c_str(), "seed %llu actions %ld", &caseSeed, &c.actions) == 2) {
            c.seed = caseSeed;
            c.name = line;
          } else {
            const std::filesystem::path file = list.parent_path() / line;
            c.name = file.string();
            c.replay = ReadActions(file);
            if (!c.replay) {
              std::fprintf(stderr, "lanxitong-window-soak: cannot read %s\n", c.name.c_str());
              return 66;
            }
          }
          cases.push_back(std::move(c));
        }
      } else if (arg == "--print") {
        print = true;
      } else if (arg == "--verbose") {
        g_verbose = true;
      } else {
        return Usage();
      }
    } catch (...) {
      return Usage();
    }
  }

  if (print) {
    Random random(seed);
    for (long n = 1; n <= actions; ++n) std::printf("%6ld %s\n", n, Format(Draw(random)).c_str());
    return 0;
  }

  qInstallMessageHandler(QuietMessages);
  int programNameOnly = 1;
  std::unique_ptr<QApplication> application = MakeApplication(programNameOnly, argv);
  // Closing the window starts it again; it does not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallCrashReport(stall);

  const auto start = std::chrono::steady_clock::now();
  const auto deadline =
      duration > 0 ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(duration))
                   : std::chrono::steady_clock::time_point::max();
  const bool drawn = cases.empty();
  RunFigures total;
  long runs = 0;
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("lanxitong-soak-" + std::to_string(getpid()));
  for (long n = 0;; ++n) {
    RunOptions options;
    options.workFolder = work;
    options.verbose = g_verbose;
    if (drawn) {
      if (duration > 0 ? std::chrono::steady_clock::now() >= deadline : n >= seeds) break;
      options.seed = seed + static_cast<std::uint64_t>(n);
      options.actions = actions;
      options.deadline = deadline;
    } else {
      if (n >= static_cast<long>(cases.size())) break;
      const Case& c = cases[static_cast<std::size_t>(n)];
      options.seed = c.seed;
      options.actions = c.actions;
      options.replay = c.replay;
      options.replayName = c.name;
    }
    const auto runStart = std::chrono::steady_clock::now();
    const RunFigures figures = RunSoak(options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    ++runs;
    std::fprintf(stderr,
                 "soak: %s %s: %ld actions, %ld queries, %ld restarts in %.1f s "
                 "(slowest action %.2f s: %s)\n",
                 options.replay ? "replay" : "seed",
                 options.replay ? options.replayName.c_str() : std::to_string(options.seed).c_str(),
                 figures.actions, figures.queries, figures.restarts, seconds,
                 figures.slowestActionSeconds, figures.slowestAction.c_str());
    total.actions += figures.actions;
    total.queries += figures.queries;
    total.restarts += figures.restarts;
    total.inputDuringQuery += figures.inputDuringQuery;
    for (const auto& [verb, count] : figures.byVerb) total.byVerb[verb] += count;
    for (const auto& [outcome, count] : figures.outcomes) total.outcomes[outcome] += count;
  }
  NoteExit();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string verbs;
  for (const auto& [outcome, count] : total.outcomes)
    verbs += " " + outcome + "=" + std::to_string(count);
  verbs += " input-during-query=" + std::to_string(total.inputDuringQuery);
  for (const auto& [verb, count] : total.byVerb) verbs += " " + verb + "=" + std::to_string(count);
  std::fprintf(stderr,
               "soak: passed: %ld runs, %ld actions, %ld queries, %ld restarts in %.1f s;%s\n",
               runs, total.actions, total.queries, total.restarts, seconds, verbs.c_str());
  return 0;
}
