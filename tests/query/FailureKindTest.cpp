// The kind that each failure of the card query carries (what a front end tells
// the user), and the query abandoned from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "query/QueryCard.h"
#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using namespace std::chrono_literals;
using test::ConnectionEnd;
using test::ScriptedReply;
using test::ScriptedServer;

struct KindCase {
  const char* name;
  std::string reply;
  HttpFailure kind;
  int status;
};

QueryLimits ShortLimits() {
  QueryLimits limits;
  limits.connectTimeout = 2'000ms;
  limits.exchangeTimeout = 300ms;
  return limits;
}

// Runs the query and answers the error it threw; fails the test when none.
std::optional<HttpError> FailureOf(const QueryEndpoint& endpoint, const QueryLimits& limits) {
  try {
    QueryCard(u"10000001", endpoint, limits);
  } catch (const HttpError& error) {
    return error;
  }
  ADD_FAILURE() << "the query did not fail";
  return std::nullopt;
}

TEST(FailureKindTest, ServerRepliesGiveTheirKind) {
  const KindCase cases[] = {
      {"500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
       HttpFailure::kStatus, 500},
      {"404 with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc",
       HttpFailure::kStatus, 404},
      {"status 1xx other than 100", "HTTP/1.1 199 X\r\n\r\n", HttpFailure::kStatus, 199},
      {"status beyond three digits", "HTTP/1.1 123456 X\r\n\r\n", HttpFailure::kStatus, 0},
      {"no status code", "HTTP/1.1 abc\r\n\r\n", HttpFailure::kReply, 0},
      {"header too long", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'x') + "\r\n\r\n",
       HttpFailure::kReply, 0},
      {"nothing at all", "", HttpFailure::kReply, 0},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       HttpFailure::kReply, 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedReply::Bytes(c.reply));
    const auto error = FailureOf({"127.0.0.1", server.Port()}, ShortLimits());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), c.kind) << error->what();
    EXPECT_EQ(error->Status(), c.status) << error->what();
  }
}

TEST(FailureKindTest, ConnectionFailuresGiveTheirKind) {
  {
    SCOPED_TRACE("refused");
    const auto error = FailureOf({"127.0.0.1", test::ClosedLoopbackPort()}, ShortLimits());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), HttpFailure::kConnect) << error->what();
  }
  {
    SCOPED_TRACE("silent server");
    ScriptedServer server(ScriptedReply::Silent());
    const auto error = FailureOf({"127.0.0.1", server.Port()}, ShortLimits());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), HttpFailure::kTimeout) << error->what();
  }
  {
    SCOPED_TRACE("no such name");
    const auto error = FailureOf({"no-such-host.invalid", 8080}, ShortLimits());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), HttpFailure::kResolve) << error->what();
  }
  {
    SCOPED_TRACE("empty host name");
    const auto error = FailureOf({"", 8080}, ShortLimits());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind(), HttpFailure::kResolve) << error->what();
  }
}

// A query that waits on a silent server ends soon after Cancel() from another
// thread, well before its own 30 s bound.
TEST(FailureKindTest, CancelAbandonsAWaitingQuery) {
  ScriptedServer server(ScriptedReply::Silent());
  QueryCancel cancel;
  std::promise<std::optional<HttpFailure>> outcome;
  const auto started = std::chrono::steady_clock::now();
  std::thread worker([&] {
    try {
      QueryCard(u"1", {"127.0.0.1", server.Port()}, QueryLimits{}, &cancel);
      outcome.set_value(std::nullopt);
    } catch (const HttpError& error) {
      outcome.set_value(error.Kind());
    }
  });
  // Cancel once the request has reached the server, so that the worker is
  // known to wait on the reply.
  while (server.Requests().empty()) std::this_thread::yield();
  cancel.Cancel();
  auto future = outcome.get_future();
  const bool ended = future.wait_for(10s) == std::future_status::ready;
  EXPECT_TRUE(ended);
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  if (ended) {
    EXPECT_EQ(future.get(), HttpFailure::kCancelled);
  }
}

TEST(FailureKindTest, CancelledTokenMakesNoConnection) {
  ScriptedServer server(ScriptedReply::Silent());
  QueryCancel cancel;
  cancel.Cancel();
  try {
    QueryCard(u"1", {"127.0.0.1", server.Port()}, QueryLimits{}, &cancel);
    ADD_FAILURE() << "the query did not fail";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.Kind(), HttpFailure::kCancelled);
  }
  EXPECT_EQ(server.Connections(), 0u);
}

}  // namespace
}  // namespace lanxitong
