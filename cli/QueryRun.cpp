#include "cli/QueryRun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "cli/CardReport.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/InputNumbers.h"
#include "cli/Messages.h"
#include "query/QueryCard.h"
#include "text/Utf8.h"

namespace lanxitong::cli {

namespace {

using console::WriteErr;
using console::WriteOut;

// What the window says too when the demonstration build's server cannot be
// reached: only the stand-in server answers there.
constexpr char kStandInHint[] =
    " (demonstration build: start the stand-in server, lanxitong-standin-server)";

// Asks for one card; every failure of the query becomes the report's.
CardReport Ask(std::string card, const QueryServer& server) {
  CardReport report;
  report.card = std::move(card);
  try {
    const auto result = QueryCard(FromUtf8(report.card), server.endpoint);
    if (result) {
      report.outcome = CardReport::Outcome::kFound;
      report.result = *result;
    } else {
      report.outcome = CardReport::Outcome::kNotFound;
    }
  } catch (...) {
    const QueryFailure failure = DescribeFailure(std::current_exception());
    report.outcome = CardReport::Outcome::kFailed;
    report.failureKind = FailureKindName(failure.kind);
    report.failureMessage = failure.reason;
    if (failure.ServerUnreachable() && server.demonstration) report.failureMessage += kStandInHint;
    report.failureStatus = failure.status;
  }
  return report;
}

int StatusOf(const CardReport& report) {
  switch (report.outcome) {
    case CardReport::Outcome::kFound:
      return kExitResult;
    case CardReport::Outcome::kNotFound:
      return kExitNoResult;
    case CardReport::Outcome::kFailed:
      return kExitFailed;
  }
  return kExitFailed;
}

// Reports one card: its JSON line, or its lines on standard output and what
// went wrong on standard error. `named` puts the card's number before a
// message, which tells the cards of a longer call apart. Whatever came from
// the server or from standard input is shown escaped (DisplayText). Answers
// false when standard output cannot be written.
bool Report(const CardReport& report, bool json, bool named, bool& blockPrinted) {
  if (json) return WriteJsonLine(report, WriteOut);
  const std::string who = named ? DisplayText(report.card) + ": " : std::string();
  switch (report.outcome) {
    case CardReport::Outcome::kFound: {
      const bool ok = (!blockPrinted || WriteOut("\n")) && WriteTextBlock(report.result, WriteOut);
      blockPrinted = true;
      return ok;
    }
    case CardReport::Outcome::kNotFound:
      WriteErr(Message(who + "card not found"));
      return true;
    case CardReport::Outcome::kFailed:
      WriteErr(Message(who + "the query failed: " + DisplayText(report.failureMessage)));
      return true;
  }
  return true;
}

}  // namespace

int RunQueries(const CommandLine& commandLine) {
  const auto& cards = commandLine.cards;
  const bool named = cards.size() > 1 || !cards.front();
  int status = kExitResult;
  bool blockPrinted = false;
  // Asks for one card and reports it; false when the output failed.
  const auto askAndReport = [&](std::string card) {
    const CardReport report = Ask(std::move(card), commandLine.server);
    status = std::max(status, StatusOf(report));
    if (Report(report, commandLine.json, named, blockPrinted)) return true;
    WriteErr(Message("cannot write the result"));
    status = kExitFailed;
    return false;
  };
  for (const std::optional<std::string>& card : cards) {
    if (card) {
      if (!askAndReport(*card)) return status;
      continue;
    }
    InputNumbers input;
    for (;;) {
      InputNumbers::Item item = input.Next();
      if (item.kind == InputNumbers::Kind::kEnd) break;
      if (item.kind == InputNumbers::Kind::kReadError) {
        const int error = errno;  // before anything else can change it
        WriteErr(Message(std::string("cannot read standard input: ") + std::strerror(error)));
        status = kExitFailed;
        break;
      }
      if (item.kind == InputNumbers::Kind::kBadLine) {
        // Nothing is asked for that line; the others still are.
        WriteErr(Message(item.why));
        status = kExitFailed;
        continue;
      }
      if (!askAndReport(std::move(item.number))) return status;
    }
  }
  return status;
}

}  // namespace lanxitong::cli
