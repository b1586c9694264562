// lanxitong-query: asks the card operator's query server for cards and prints
// each card's lines, or one JSON object per card, for scripts and terminals.
// The command line is read and checked whole first (CommandLine.h), then the
// cards are asked for (QueryRun.h).
//
// Everything it prints goes through WriteOut (standard output) and WriteErr
// (standard error) of cli/Console.h, the one place that knows how the system
// takes text.
#include "cli/QueryCommand.h"

#include <new>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/QueryRun.h"

namespace lanxitong::cli {

namespace {

using console::WriteErr;
using console::WriteOut;

// Prints what ends the command early; help and version fail when standard
// output cannot be written.
int Finish(const EarlyExit& exit) {
  switch (exit.kind) {
    case EarlyExit::Kind::kHelp:
      return WriteOut(UsageText()) ? kExitResult : kExitFailed;
    case EarlyExit::Kind::kVersion:
      return WriteOut(VersionText()) ? kExitResult : kExitFailed;
    case EarlyExit::Kind::kUsageError:
      WriteErr(UsageErrorText(exit.why));
      return kExitUsage;
  }
  return kExitUsage;
}

int Run(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const CommandLine commandLine = ParseCommandLine(arguments);
  if (commandLine.earlyExit) return Finish(*commandLine.earlyExit);
  return RunQueries(commandLine);
}

}  // namespace

}  // namespace lanxitong::cli

int lanxitong::RunQueryCommand(int argc, char** argv) {
  try {
    return cli::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    console::WriteErr(cli::Message("out of memory"));
    return cli::kExitFailed;
  }
}
