// The exchange against broken and hostile servers on loopback: every case
// must end as a page or a failure within the exchange deadline (made short
// here), never hang, crash or hold more memory than the limits allow. One row
// per server behaviour, with the outcome expected; and a valid reply cut at
// every byte offset.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/QueryCard.h"
#include "query/http/HttpRequest.h"
#include "query/http/HttpTransport.h"
#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using namespace std::chrono_literals;
using test::ConnectionEnd;
using test::ScriptedReply;
using test::ScriptedServer;

using Clock = std::chrono::steady_clock;

struct Outcome {
  std::optional<HttpReply> reply;
  std::string error;
  std::chrono::milliseconds elapsed{0};
};

Outcome Exchange(std::uint16_t port, const QueryLimits& limits) {
  const QueryEndpoint endpoint{"127.0.0.1", port};
  const std::string request = BuildGetRequest(BuildQueryTarget(u"6217000012345678"), endpoint);
  Outcome outcome;
  const auto start = Clock::now();
  try {
    outcome.reply = ExchangeHttp(endpoint, request, limits);
  } catch (const QueryError& error) {
    outcome.error = error.what();
  }
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return outcome;
}

// Limits for the matrix: the product's line and header limits, a body limit
// of 1 MiB in place of 16 MiB, and a short deadline.
QueryLimits Limits(std::chrono::milliseconds deadline = 3s) {
  QueryLimits limits;
  limits.connectTimeout = 1s;
  limits.exchangeTimeout = deadline;
  limits.maxBodyBytes = 1u << 20;
  return limits;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The pieces of `bytes`, `size` bytes each, each after `delay`.
ScriptedReply Trickle(std::string_view bytes, std::size_t size, std::chrono::milliseconds delay) {
  return ScriptedReply::Trickle(bytes, size, delay, ConnectionEnd::kHoldOpen);
}

ScriptedReply HeldOpen(std::string bytes) {
  return ScriptedReply::Bytes(std::move(bytes), ConnectionEnd::kHoldOpen);
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

struct HostileCase {
  const char* name;
  ScriptedReply script;
  QueryLimits limits;
  // A page with this body, or (nullopt) a failure whose message holds `why`.
  std::optional<std::string> page;
  const char* why = "";
};

std::vector<HostileCase> Cases() {
  const std::size_t mib = 1u << 20;
  std::vector<HostileCase> cases;
  // Time: servers that keep every read short but never finish.
  cases.push_back({"OneBytePerSecond",
                   Trickle(kOk + "Content-Length: 10\r\n\r\n0123456789", 1, 1000ms), Limits(1500ms),
                   std::nullopt, "timed out"});
  cases.push_back({"EndlessHeaderLinesTrickled",
                   Trickle(kOk + Repeat("X-Filler: 1\r\n", 2000), 13, 5ms), Limits(800ms),
                   std::nullopt, "timed out"});
  cases.push_back({"EndlessInterimReplies",
                   HeldOpen(Repeat("HTTP/1.1 100 Continue\r\n\r\n", 100000)), Limits(1500ms),
                   std::nullopt, "timed out"});
  cases.push_back({"MultipartWithoutClosingBoundary",
                   HeldOpen(kOk + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nx\r\n"),
                   Limits(800ms), std::nullopt, "timed out"});
  cases.push_back({"HugeLengthThenSilence",
                   HeldOpen(kOk + "Content-Length: 9223372036854775807\r\n\r\nabc"), Limits(800ms),
                   std::nullopt, "timed out"});
  // Size: more header or body than the limits allow.
  cases.push_back({"EndlessHeaderLines", HeldOpen(kOk + Repeat("X-Filler: 0123456789\r\n", 100000)),
                   Limits(), std::nullopt, "header"});
  cases.push_back({"EnormousHeaderLine", HeldOpen(kOk + "X-Big: " + std::string(mib, 'a')),
                   Limits(), std::nullopt, "line"});
  cases.push_back({"EndlessTrailerLines",
                   HeldOpen(kChunked + "1\r\nx\r\n0\r\n" + Repeat("T: 0123456789\r\n", 100000)),
                   Limits(), std::nullopt, "header"});
  cases.push_back({"LengthBodyPastCap",
                   HeldOpen(kOk + "Content-Length: " + std::to_string(2 * mib) + "\r\n\r\n" +
                            std::string(2 * mib, 'b')),
                   Limits(), std::nullopt, "longer than"});
  cases.push_back(
      {"ChunkedBodyPastCap",
       HeldOpen(kChunked + Repeat("10000\r\n" + std::string(0x10000, 'c') + "\r\n", 32)), Limits(),
       std::nullopt, "longer than"});
  {
    QueryLimits small = Limits();
    small.maxBodyBytes = 64 * 1024;
    cases.push_back({"EndlessOneByteChunks", HeldOpen(kChunked + Repeat("1\r\nx\r\n", 400000)),
                     small, std::nullopt, "longer than"});
  }
  cases.push_back({"CloseBodyPastCapHeldOpen", HeldOpen(kOk + "\r\n" + std::string(2 * mib, 'd')),
                   Limits(), std::nullopt, "longer than"});
  // Framing numbers that are no numbers, or too big.
  cases.push_back({"ChunkSizeOver64Bits", HeldOpen(kChunked + "10000000000000000\r\nx\r\n"),
                   Limits(), std::nullopt, "64 bits"});
  cases.push_back({"ChunkSizeMax64Bits", HeldOpen(kChunked + "ffffffffffffffff\r\nx\r\n"), Limits(),
                   std::nullopt, "longer than"});
  cases.push_back({"NegativeContentLength", HeldOpen(kOk + "Content-Length: -5\r\n\r\nabcde"),
                   Limits(), std::nullopt, "Content-Length"});
  cases.push_back({"NonNumericContentLength", HeldOpen(kOk + "Content-Length: five\r\n\r\nabcde"),
                   Limits(), std::nullopt, "Content-Length"});
  cases.push_back({"ContentLengthOver64Bits",
                   HeldOpen(kOk + "Content-Length: 99999999999999999999\r\n\r\nabcde"), Limits(),
                   std::nullopt, "Content-Length"});
  // No status line at all.
  cases.push_back({"PageWithoutStatusLine",
                   ScriptedReply::Bytes("<html><body>\xB7\xB5\xBB\xD8</body></html>\r\n"), Limits(),
                   std::nullopt, "status"});
  cases.push_back({"EndlessBytesWithoutLineBreak", HeldOpen(std::string(2 * mib, '<')), Limits(),
                   std::nullopt, "line"});
  cases.push_back({"BinaryGarbage", HeldOpen(std::string("\0\xFF\x80\n\r\n", 6)), Limits(),
                   std::nullopt, "status"});
  // Connections that end at once.
  {
    ScriptedReply reset = ScriptedReply::Bytes("", ConnectionEnd::kReset);
    reset.waitForRequest = false;
    cases.push_back({"AcceptAndResetAtOnce", reset, Limits(), std::nullopt, ""});
    ScriptedReply close = ScriptedReply::Bytes("", ConnectionEnd::kClose);
    close.waitForRequest = false;
    cases.push_back({"AcceptAndCloseAtOnce", close, Limits(), std::nullopt, ""});
  }
  // A complete reply followed by a flood: the page, without waiting for the
  // flood or the close.
  cases.push_back({"FloodAfterCompleteReply",
                   HeldOpen(kOk + "Content-Length: 5\r\n\r\nhello" + std::string(8 * mib, 'f')),
                   Limits(), "hello"});
  cases.push_back({"FloodAfterLastChunk",
                   HeldOpen(kChunked + "5\r\nhello\r\n0\r\n\r\n" + std::string(8 * mib, 'f')),
                   Limits(), "hello"});
  return cases;
}

class HostileServer : public testing::TestWithParam<HostileCase> {};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

TEST_P(HostileServer, EndsAsPageOrFailureWithinTheDeadline) {
  const HostileCase& c = GetParam();
  ScriptedServer server(c.script);
  const Outcome outcome = Exchange(server.Port(), c.limits);
  if (c.page) {
    ASSERT_TRUE(outcome.reply) << outcome.error;
    EXPECT_EQ(outcome.reply->body, *c.page);
  } else {
    ASSERT_FALSE(outcome.reply) << "a page of " << outcome.reply->body.size() << " bytes";
    EXPECT_NE(outcome.error.find(c.why), std::string::npos) << outcome.error;
  }
  // Loose: the call ended by its deadline, not by some later event.
  EXPECT_LT(outcome.elapsed, c.limits.exchangeTimeout + 5s);
}

INSTANTIATE_TEST_SUITE_P(Matrix, HostileServer, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// A valid reply cut at every byte offset, the connection closed (or reset)
// there: a page with what the framing lets through, or a failure; never a
// hang. `pageFrom` is the first cut that gives a page, `body` what it gives
// at a cut.
struct CutReply {
  const char* name;
  std::string reply;
  std::size_t pageFrom;
  std::string (*body)(const std::string& reply, std::size_t cut);
};

std::string LengthBodyAt(const std::string& reply, std::size_t cut) {
  const std::size_t head = reply.find("\r\n\r\n") + 4;
  return reply.substr(head, cut - head);
}

std::string ChunkedBodyAt(const std::string&, std::size_t) { return "hello, world"; }

std::vector<CutReply> CutReplies() {
  const std::string length =
      kOk + "Content-Type: text/html\r\nContent-Length: 12\r\n\r\nhello, world";
  const std::string chunked = kOk +
                              "Content-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "5;x=1\r\nhello\r\n7\r\n, world\r\n0\r\nT: 1\r\n\r\n";
  return {
      // The page begins once the header block is complete; a close before the
      // 12 bytes have come ends the body there.
      {"LengthFramed", length, length.find("\r\n\r\n") + 4, LengthBodyAt},
      // Only a reply whose last chunk ("0" line) came is a page; the trailer
      // may be cut.
      {"Chunked", chunked, chunked.find("0\r\n") + 3, ChunkedBodyAt},
  };
}

TEST(HostileServerCuts, EveryOffsetEndsAsPageOrFailure) {
  for (const CutReply& c : CutReplies()) {
    for (const ConnectionEnd end : {ConnectionEnd::kClose, ConnectionEnd::kReset}) {
      const bool reset = end == ConnectionEnd::kReset;
      std::vector<ScriptedReply> script;
      for (std::size_t cut = 0; cut <= c.reply.size(); ++cut) {
        script.push_back(ScriptedReply::Bytes(c.reply.substr(0, cut), end));
      }
      ScriptedServer server(std::move(script));
      for (std::size_t cut = 0; cut <= c.reply.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << c.name << (reset ? ", reset" : ", closed") << " at "
                                        << cut << " of " << c.reply.size());
        const Outcome outcome = Exchange(server.Port(), Limits(2s));
        ASSERT_LT(outcome.elapsed, 2s) << "ended by the deadline: " << outcome.error;
        if (reset) {
          // A reset may discard bytes not yet read: a failure is always
          // allowed, a page only where a close gives one, and never more.
          if (outcome.reply) {
            ASSERT_GE(cut, c.pageFrom);
            const std::string full = c.body(c.reply, cut);
            ASSERT_EQ(outcome.reply->body, full.substr(0, outcome.reply->body.size()));
          }
          continue;
        }
        if (cut < c.pageFrom) {
          ASSERT_FALSE(outcome.reply) << "a page from a reply cut at " << cut;
        } else {
          ASSERT_TRUE(outcome.reply) << outcome.error;
          ASSERT_EQ(outcome.reply->body, c.body(c.reply, cut));
        }
      }
    }
  }
}

// A pasted number of millions of characters goes out as it is. A server that
// never reads it lets the sending run into the deadline; one that reads part
// of it, answers and closes gives a page or a failure. Either way the query
// ends by its deadline.
TEST(HostileServerOddNumbers, HugePastedNumberEndsByTheDeadline) {
  const std::u16string number(16u << 20, u'7');
  const std::string page =
      "<form></form><td bgcolor='#E4F2F3'>\xBF\xA8\xBA\xC5\xA3\xBA"
      "1</td></tr></table><br>"
      "\xB7\xB5\xBB\xD8\xCA\xD7\xD2\xB3.";
  const std::string reply = kOk + "Content-Type: text/html; charset=GBK\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\n\r\n" + page;

  ScriptedReply neverReads = ScriptedReply::Silent();
  neverReads.waitForRequest = false;
  ScriptedServer silent(neverReads);
  const auto start = Clock::now();
  EXPECT_THROW(QueryCard(number, {"127.0.0.1", silent.Port()}, Limits(1500ms)), QueryError);
  EXPECT_LT(Clock::now() - start, 10s);

  ScriptedServer answering(ScriptedReply::Bytes(reply));
  const auto again = Clock::now();
  try {
    EXPECT_EQ(QueryCard(number, {"127.0.0.1", answering.Port()}, Limits(1500ms)), u"卡号：1");
  } catch (const QueryError&) {
    // The server closed with most of the request unread: a reset may end the
    // sending first.
  }
  EXPECT_LT(Clock::now() - again, 10s);
}

}  // namespace
}  // namespace lanxitong
