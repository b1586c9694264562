// The exchange over a real loopback connection against the scripted server:
// what goes out, how the ends of a connection (close, reset, held open) frame
// the reply, and the time bounds.
#include "query/http/HttpTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "query/http/HttpRequest.h"
#include "tests/support/ScriptedServer.h"

#include <asio.hpp>

namespace lanxitong {
namespace {

using namespace std::chrono_literals;
using test::ConnectionEnd;
using test::ScriptedReply;
using test::ScriptedServer;

// What a successful exchange must return. An unset contentType means the reply had no Content-Type
// at all, which the comparison keeps apart from an empty value.
struct Expected {
  int status = 200;
  std::optional<std::string> contentType;
  std::string body;
};

struct WireCase {
  // Becomes the last part of the test's name, so each must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  ScriptedReply script;
  std::optional<Expected> outcome;  // nothing: a failure
};

// Leaves contentType unset, so a case built with this also asserts that no content type was
// reported.
Expected Page(std::string body, int status = 200) { return Expected{status, {}, std::move(body)}; }

constexpr std::nullopt_t kFails = std::nullopt;

// For a reply whose pieces each have their own delay, such as an interim reply at once and the
// page 50 ms later.
ScriptedReply Pieces(std::vector<test::ReplyPiece> pieces, ConnectionEnd end) {
  ScriptedReply reply;
  reply.pieces = std::move(pieces);
  reply.end = end;
  return reply;
}

// 3 MiB, 3,145,728 bytes. It stands before Cases(), which reads it both for the declared length
// and for the body.
const std::string kBig(3u << 20, 'b');

// The way a connection ends is half of each case. Under kHoldOpen no close ever comes, so a
// success shows that the client found the end of the reply from its framing alone. Under kClose
// and kReset the end must count the same: 600 bytes of a declared 1000 are still a page, while a
// chunked body without its last chunk is a failure.
std::vector<WireCase> Cases() {
  const auto close = ConnectionEnd::kClose;
  const auto reset = ConnectionEnd::kReset;
  const auto open = ConnectionEnd::kHoldOpen;
  return {
      {"BodyToClose",
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nto close", close),
       Page("to close")},
      {"BodyToReset", ScriptedReply::Bytes("HTTP/1.1 200 OK\r\n\r\nto reset", reset),
       Page("to reset")},
      {"ShortLengthThenClose",
       ScriptedReply::Bytes(
           "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(600, 's'), close),
       Page(std::string(600, 's'))},
      {"ShortLengthThenReset",
       ScriptedReply::Bytes(
           "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(600, 's'), reset),
       Page(std::string(600, 's'))},
      {"LengthHeldOpen",
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nopen", open),
       Page("open")},
      {"ChunkedHeldOpen",
       ScriptedReply::Bytes(
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nopen\r\n0\r\n\r\n", open),
       Page("open")},
      {"ChunkedCutByClose",
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nopen\r\n",
                            close),
       kFails},
      {"ChunkedCutByReset",
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nop", reset),
       kFails},
      {"NoContentHeldOpen", ScriptedReply::Bytes("HTTP/1.1 204 No Content\r\n\r\n", open),
       Page("", 204)},
      {"MultipartHeldOpen",
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; "
                            "boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n",
                            open),
       Expected{200, "multipart/mixed; boundary=b", "--b\r\n\r\nx\r\n--b--\r\n"}},
      {"ContinueThenPageLater",
       Pieces({{"HTTP/1.1 100 Continue\r\n\r\n", 0ms},
               {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nlater", 50ms}},
              open),
       Page("later")},
      {"OneByteAtATime",
       ScriptedReply::Trickle("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n",
                              1, 1ms, open),
       Page("abcde")},
      {"LargeBody",
       ScriptedReply::Bytes(
           "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig.size()) + "\r\n\r\n" + kBig,
           open),
       Page(kBig)},
      {"Redirect302",
       ScriptedReply::Bytes(
           "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", open),
       kFails},
      {"NotFound",
       ScriptedReply::Bytes("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", close),
       kFails},
      {"CloseWithoutAnswer", ScriptedReply::Bytes("", close), kFails},
      {"ResetWithoutAnswer", ScriptedReply::Bytes("", reset), kFails},
      {"CloseAfterStatusLine", ScriptedReply::Bytes("HTTP/1.1 200 OK\r\n", close), kFails},
      {"ResetInHeaderLines", ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Le", reset), kFails},
  };
}

// After Exchange() either reply is set and error is empty, or reply is unset and error has the
// HttpError's text.
struct Outcome {
  std::optional<HttpReply> reply;
  std::string error;
};

// Runs one exchange for the number 2024 and turns an HttpError into data the tests can check. Any
// other exception passes through and fails the test.
Outcome Exchange(const HttpEndpoint& endpoint, const HttpLimits& limits = {},
                 std::string* sent = nullptr) {
  // Built outside the try, so an endpoint that BuildGetRequest refuses ends the test instead of
  // looking like a failed exchange.
  const std::string request = BuildGetRequest(BuildQueryTarget(u"2024"), endpoint);
  // Copied before the exchange, so failure cases can also compare the request with what the server
  // received.
  if (sent) {
    *sent = request;
  }
  Outcome outcome;
  try {
    outcome.reply = ExchangeHttp(endpoint, request, limits);
  } catch (const HttpError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// a dump of the struct's raw bytes.
void PrintTo(const WireCase& c, std::ostream* out) { *out << c.name; }

class ExchangeCase : public testing::TestWithParam<WireCase> {};

// Plays one script against a fresh server and checks both sides: the reply or failure the client
// reports, and the request the server saw.
TEST_P(ExchangeCase, ReplyOverLoopback) {
  const WireCase& c = GetParam();
  ScriptedServer server(c.script);
  std::string sent;
  const Outcome outcome = Exchange({"127.0.0.1", server.Port()}, {}, &sent);
  if (c.outcome) {
    ASSERT_TRUE(outcome.reply) << outcome.error;
    EXPECT_EQ(outcome.reply->statusCode, c.outcome->status);
    EXPECT_EQ(outcome.reply->contentType, c.outcome->contentType);
    // The sizes are compared first and the bytes as a plain bool, so a mismatch in LargeBody
    // reports two numbers and does not print megabytes.
    EXPECT_EQ(outcome.reply->body.size(), c.outcome->body.size());
    EXPECT_TRUE(outcome.reply->body == c.outcome->body);
  } else {
    EXPECT_FALSE(outcome.reply) << "expected a failure";
    EXPECT_FALSE(outcome.error.empty());
  }
  // Exactly one request, byte for byte, on exactly one connection. A second
  // connection (a followed redirect, a retry) would be counted when the
  // server closes: the client made it before the exchange returned.
  EXPECT_EQ(server.Close(), 1u);
  const auto requests = server.Requests();
  // Asserted, not expected, because the next line indexes the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], sent);
}

INSTANTIATE_TEST_SUITE_P(Wire, ExchangeCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WireCase>& info) {
                           return std::string(info.param.name);
                         });

// The number goes through both builders to the socket: '%', '&', '+' and '.' travel as they are,
// the full-width digit becomes '?', and '#' cuts off itself and the 9, leaving 12%&+.? as the
// value.
TEST(Exchange, RequestBytesOnTheWire) {
  ScriptedServer server(ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  const HttpEndpoint endpoint{"127.0.0.1", server.Port()};
  const std::string request = BuildGetRequest(BuildQueryTarget(u"12%&+.\uFF10#9"), endpoint);
  ASSERT_NO_THROW(ExchangeHttp(endpoint, request, {}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0],
            "GET /lxtnet/qryCard.do?cardno=12%&+.? HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) +
                "\r\n"
                "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; WOW64; "
                "Trident/4.0)\r\n\r\n");
}

// The other tests reach this server at 127.0.0.1. A system may also give localhost an IPv6
// address, and the exchange must still arrive at the IPv4 one.
TEST(Exchange, NamesResolveToIPv4) {
  ScriptedServer server(ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const Outcome outcome = Exchange({"localhost", server.Port()});
  ASSERT_TRUE(outcome.reply) << outcome.error;
  EXPECT_EQ(outcome.reply->body, "ok");
}

// Both replies give their length and hold the connection open, so nothing on the server's side
// forces the second call onto a new connection. The first also sets a cookie, which the identical
// second request shows was not kept.
TEST(Exchange, EachCallOpensItsOwnConnection) {
  ScriptedServer server(
      {ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nContent-Length: 1\r\n\r\n1",
                            ConnectionEnd::kHoldOpen),
       ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2",
                            ConnectionEnd::kHoldOpen)});
  const HttpEndpoint endpoint{"127.0.0.1", server.Port()};
  // value() throws if the exchange failed, which ends the test here instead of reading an empty
  // optional.
  EXPECT_EQ(Exchange(endpoint).reply.value().body, "1");
  EXPECT_EQ(Exchange(endpoint).reply.value().body, "2");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], requests[1]);  // no cookie comes back
  EXPECT_EQ(server.Close(), 2u);
}

// Added to the current time as it stands, milliseconds::max() would overflow a 64-bit count of
// nanoseconds and could give a deadline in the past. The call must succeed as if there were no
// bound.
TEST(Exchange, UnboundedTimesDoNotOverflowTheClock) {
  ScriptedServer server(ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  HttpLimits limits;
  limits.connectTimeout = std::chrono::milliseconds::max();
  limits.exchangeTimeout = std::chrono::milliseconds::max();
  const Outcome outcome = Exchange({"127.0.0.1", server.Port()}, limits);
  ASSERT_TRUE(outcome.reply) << outcome.error;
  EXPECT_EQ(outcome.reply->body, "ok");
}

TEST(Exchange, NameThatDoesNotResolveFails) {
  const Outcome outcome = Exchange({"lanxitong-test.invalid", 8080});
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("resolve"), std::string::npos) << outcome.error;
}

// The message must name the connect step, so that a refusal can be told from a failed lookup or a
// bad reply.
TEST(Exchange, RefusedConnectionFails) {
  const Outcome outcome = Exchange({"127.0.0.1", test::ClosedLoopbackPort()});
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("connect"), std::string::npos) << outcome.error;
}

// Time bounds, made short. The checks on elapsed time are loose: they only
// show that the call ended because of the bound, not how fast it is.
HttpLimits ShortTimes() {
  // The two bounds differ so that elapsed time tells them apart: a call that lasted 350 ms or more
  // was not ended by the 300 ms connect bound.
  HttpLimits limits;
  limits.connectTimeout = 300ms;
  limits.exchangeTimeout = 400ms;
  return limits;
}

// Uses the steady clock, so a change of the system time cannot upset the result. The cast drops
// fractions of a millisecond, which the lower bounds in the tests have room for.
template <typename F>
std::chrono::milliseconds Timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// The connection succeeds and the request goes out, but no byte returns, so the 400 ms exchange
// bound has to end the wait.
TEST(ExchangeTimes, ServerThatNeverAnswers) {
  ScriptedServer server(ScriptedReply::Silent());
  Outcome outcome;
  const auto elapsed = Timed([&] {
    outcome = Exchange({"127.0.0.1", server.Port()}, ShortTimes());
  });
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("timed out"), std::string::npos) << outcome.error;
  EXPECT_GE(elapsed, 350ms);
  EXPECT_LT(elapsed, 10s);
}

// A server that sends a byte every 20 ms never lets a read wait long, so only
// a deadline on the whole exchange ends it.
TEST(ExchangeTimes, TricklingServerMeetsTheDeadline) {
  // At one byte every 20 ms the body alone would take 2000 seconds, far beyond the 10 s upper
  // check, so finishing in time can only come from the deadline.
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 't');
  ScriptedServer server(ScriptedReply::Trickle(reply, 1, 20ms));
  Outcome outcome;
  const auto elapsed = Timed([&] {
    outcome = Exchange({"127.0.0.1", server.Port()}, ShortTimes());
  });
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("timed out"), std::string::npos) << outcome.error;
  EXPECT_GE(elapsed, 350ms);
  EXPECT_LT(elapsed, 10s);
}

// A listener whose accept queue is full drops further connection attempts, so
// a connect to it hangs like one to an unreachable host.
TEST(ExchangeTimes, ConnectThatHangs) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  // Port 0 lets the system choose a free port; local_endpoint() gives the real one after the bind.
  const asio::ip::tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
  acceptor.open(local.protocol());
  acceptor.bind(local);
  acceptor.listen(0);
  const auto target = acceptor.local_endpoint();
  // Each socket must outlive its pending connect, and the heap keeps its address fixed while the
  // vector grows.
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> fillers;
  // Nothing here calls accept, so eight attempts are meant to overfill a queue asked to hold none.
  for (int i = 0; i < 8; ++i) {
    fillers.push_back(std::make_unique<asio::ip::tcp::socket>(io));
    fillers.back()->async_connect(target, [](const asio::error_code&) {});
  }
  // Gives the connects time to start and fill the queue before the measured exchange. Those that
  // found no room stay pending.
  io.run_for(200ms);

  Outcome outcome;
  const auto elapsed = Timed([&] {
    outcome = Exchange({"127.0.0.1", target.port()}, ShortTimes());
  });
  // Queue behaviour depends on the system. If the error does not speak of connecting, the hang
  // could not be set up, and the test is skipped rather than failed.
  if (outcome.error.find("connecting") == std::string::npos) {
    GTEST_SKIP() << "this system does not let a connect hang on a full accept queue: "
                 << (outcome.reply ? "it connected" : outcome.error);
  }
  EXPECT_NE(outcome.error.find("timed out"), std::string::npos) << outcome.error;
  // Just under the 300 ms connect bound, which is the one that should end this call.
  EXPECT_GE(elapsed, 250ms);
  EXPECT_LT(elapsed, 10s);
  // Closing aborts the connects still pending; the short run after it lets their handlers finish
  // before the sockets and the context go.
  for (auto& socket : fillers) {
    asio::error_code ignored;
    socket->close(ignored);
  }
  io.run_for(10ms);
}

// No length is declared, so the limit can only be noticed while the body arrives: 70000 bytes
// against 65536.
TEST(ExchangeLimits, BodyOverTheLimitFails) {
  ScriptedServer server(ScriptedReply::Bytes("HTTP/1.1 200 OK\r\n\r\n" + std::string(70000, 'x')));
  HttpLimits limits;
  limits.maxBodyBytes = 65536;
  const Outcome outcome = Exchange({"127.0.0.1", server.Port()}, limits);
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("longer than"), std::string::npos) << outcome.error;
}

// The count that shows "nothing else happened" sees a connection the server
// never got to accept: one waits in the listen queue behind a silent one.
TEST(ScriptedServerCount, CountsConnectionsStillWaiting) {
  ScriptedServer server(ScriptedReply::Silent());
  asio::io_context io;
  const asio::ip::tcp::endpoint local(asio::ip::address_v4::loopback(), server.Port());
  asio::ip::tcp::socket first(io), second(io);
  // A blocking connect returns once the system has queued the connection, whether or not the
  // server has accepted it. That is why the second one can succeed while the server is busy with
  // the first.
  first.connect(local);
  asio::write(first, asio::buffer(std::string("GET / HTTP/1.1\r\n\r\n")));
  second.connect(local);
  EXPECT_EQ(server.Close(), 2u);
}

}  // namespace
}  // namespace lanxitong
