// What a failed card query tells its front ends: the kind of the failure,
// made once from what the query threw, with the server's status code and the
// detailed reason.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace lanxitong {

// The exchange's kinds, with HttpFailure's names and meanings, then what lies
// outside the exchange.
enum class QueryFailureKind {
  kResolve,
  kConnect,
  kTimeout,
  kStatus,
  kReply,
  kCancelled,
  kMemory,  // out of memory
  kOther,   // anything else
};

struct QueryFailure {
  QueryFailureKind kind = QueryFailureKind::kOther;
  // The status code the server answered with (kStatus, when it had three
  // digits); 0 otherwise.
  int status = 0;
  // The detailed reason, on one line; front ends that show only the kind
  // leave it out.
  std::string reason;

  // The server could not be reached or did not answer in time: the cases
  // where a demonstration build's stand-in server is likely not running.
  bool ServerUnreachable() const {
    return kind == QueryFailureKind::kResolve || kind == QueryFailureKind::kConnect ||
           kind == QueryFailureKind::kTimeout;
  }
};

// The failure that `thrown` (what QueryCard threw) describes. Throws nothing:
// when even the reason cannot be copied, it is left empty.
QueryFailure DescribeFailure(std::exception_ptr thrown) noexcept;

// The kind's name in the terminal command's reports: "resolve", "connect",
// "timeout", "status", "reply", "cancelled", "memory" or "other".
std::string_view FailureKindName(QueryFailureKind kind);

}  // namespace lanxitong
