// The cards of a checked command line asked for one after another, each
// reported as its answer comes: its lines on standard output and what went
// wrong on standard error, or one JSON object a line with --json.
#pragma once

#include "cli/CommandLine.h"

namespace lanxitong::cli {

// Asks for every card of `commandLine` (which has no early exit), standard
// input's numbers in the place of "-", and answers the exit status: the worst
// of the cards' statuses (ExitStatus.h), kExitFailed as well when a line of
// standard input is no number or it cannot be read; it stops at once when
// standard output cannot be written.
int RunQueries(const CommandLine& commandLine);

}  // namespace lanxitong::cli
