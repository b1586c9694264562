// One soak run: a fresh window fed a sequence of user actions (drawn from a
// seed, or read from a file), with the window's invariants checked after
// every action. A broken invariant ends the process at once with exit code
// 1, after printing the seed, the action count and the last actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/soak/Actions.h"

namespace lanxitong::soak {

struct RunOptions {
  std::uint64_t seed = 1;
  long actions = 2000;                        // actions to draw (ignored for a replay)
  std::optional<std::vector<Action>> replay;  // these actions instead of drawn ones
  std::string replayName;                     // the file they came from
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::filesystem::path workFolder;  // the settings file lives below it
  bool verbose = false;              // print every action
};

struct RunFigures {
  long actions = 0;
  long queries = 0;
  long restarts = 0;
  long pausedSteps = 0;
  long inputDuringQuery = 0;  // user input sent while a query ran (checked dropped)
  std::map<std::string, long> byVerb;
  std::map<std::string, long> outcomes;  // queries by the server's outcome
  double slowestActionSeconds = 0;
  std::string slowestAction;
};

// Runs one seed (or one replay) to its end and answers its figures; does not
// return on a failure.
RunFigures RunSoak(const RunOptions& options);

// Records what the crash handlers print: the run and the action under way.
void NoteProgress(std::uint64_t seed, long action, const std::string& text);
// Records that every run has ended: what dies now dies at the exit.
void NoteExit();
// Installs handlers that print the noted progress when the process dies of a
// signal or a sanitizer report, and a watchdog that aborts (after printing it)
// when no action has ended for `stallSeconds`.
void InstallCrashReport(double stallSeconds);

}  // namespace lanxitong::soak
