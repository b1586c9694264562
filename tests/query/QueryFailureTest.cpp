// What the front ends learn of a failed query (its kind, status and reason,
// made once from what the query threw), and the server they name.
#include <gtest/gtest.h>

#include <lanxitong/BuildSettings.h>

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "query/QueryCard.h"

namespace lanxitong {
namespace {

struct DescribeCase {
  const char* name;
  std::exception_ptr thrown;
  QueryFailureKind kind;
  int status;
  std::string reason;
  std::string kindName;
  bool unreachable;
};

TEST(QueryFailureTest, DescribesWhatTheQueryThrew) {
  const DescribeCase cases[] = {
      {"name", std::make_exception_ptr(QueryError(HttpFailure::kResolve, "no address")),
       QueryFailureKind::kResolve, 0, "no address", "resolve", true},
      {"refused", std::make_exception_ptr(QueryError(HttpFailure::kConnect, "refused")),
       QueryFailureKind::kConnect, 0, "refused", "connect", true},
      {"time-out", std::make_exception_ptr(QueryError(HttpFailure::kTimeout, "slow")),
       QueryFailureKind::kTimeout, 0, "slow", "timeout", true},
      {"status", std::make_exception_ptr(QueryError(HttpFailure::kStatus, "HTTP 503", 503)),
       QueryFailureKind::kStatus, 503, "HTTP 503", "status", false},
      {"reply", std::make_exception_ptr(QueryError("cut short")), QueryFailureKind::kReply, 0,
       "cut short", "reply", false},
      {"cancelled", std::make_exception_ptr(QueryError(HttpFailure::kCancelled, "cancelled")),
       QueryFailureKind::kCancelled, 0, "cancelled", "cancelled", false},
      {"memory", std::make_exception_ptr(std::bad_alloc()), QueryFailureKind::kMemory, 0,
       "out of memory", "memory", false},
      // A reason of several lines (a server's words may be quoted in it)
      // stays on one line.
      {"other", std::make_exception_ptr(std::runtime_error("first\r\nsecond\nthird")),
       QueryFailureKind::kOther, 0, "first  second third", "other", false},
      {"not an exception", std::make_exception_ptr(42), QueryFailureKind::kOther, 0, "", "other",
       false},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QueryFailure failure = DescribeFailure(c.thrown);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.reason, c.reason);
    EXPECT_EQ(FailureKindName(failure.kind), c.kindName);
    EXPECT_EQ(failure.ServerUnreachable(), c.unreachable);
  }
}

// The built-in server is the demonstration server exactly when the build
// says so; the same endpoint given again is the built-in one, any other is
// another server, never the demonstration one.
TEST(QueryFailureTest, TheServerAskedAndWhetherItIsTheDemonstrationOne) {
  const QueryServer builtIn = BuiltInQueryServer();
  EXPECT_EQ(builtIn.endpoint.host, QueryServerHost);
  EXPECT_EQ(builtIn.endpoint.port, QueryServerPort);
  EXPECT_EQ(builtIn.demonstration, DemonstrationBuild);
  EXPECT_EQ(builtIn.Name(), std::string(QueryServerHost) + ":" + std::to_string(QueryServerPort));

  EXPECT_EQ(QueryServerAt(builtIn.endpoint).demonstration, DemonstrationBuild);
  const std::uint16_t otherPort = QueryServerPort == 1 ? 2 : 1;
  EXPECT_FALSE(QueryServerAt({builtIn.endpoint.host, otherPort}).demonstration);
  EXPECT_FALSE(QueryServerAt({"query.example.cn", QueryServerPort}).demonstration);
  EXPECT_EQ(QueryServerAt({"query.example.cn", 81}).Name(), "query.example.cn:81");
}

}  // namespace
}  // namespace lanxitong
