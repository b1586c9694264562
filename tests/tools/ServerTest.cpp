// The server in this process, on a free loopback port, fetched with a plain
// socket.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/tools/TestClient.h"
#include "tools/CardBook.h"
#include "tools/Site.h"
#include "tools/StandinServer.h"

#include "query/QueryCard.h"
#include "query/charset/Charset.h"
#include "query/charset/PageCharset.h"
#include "query/extract/ExtractCardResult.h"

namespace lanxitong::standin {
namespace {

using namespace std::chrono_literals;
using standin_test::Exchange;
using standin_test::Get;
using standin_test::GetRequest;

// One card for each case the tests need: an ordinary one, a zero balance, one with a very large
// page, and one whose query is answered with status 500. The tests spell out these numbers,
// balances and dates, so a change here has to be made there as well.
constexpr std::string_view kCards =
    "10000001  12.34  2030-12-31\n"
    "20000002  0.00   2026-06-30\n"
    "88888888  99.99  2031-01-01  large\n"
    "99999999  error\n";

// The site is built once: the large page takes a moment to make.
std::shared_ptr<const Site> TestSite() {
  // A static local is built on first use, and safely so from several threads. The site is const
  // because servers of different tests share it.
  static const auto site = std::make_shared<const Site>(ParseCards(kCards));
  return site;
}

// Runs a StandinServer on a thread of its own, so that a test can use blocking clients against it.
// The constructor returns with the server already listening, and the destructor returns when its
// thread has ended.
class RunningServer {
 public:
  explicit RunningServer(ServerSettings settings = ShortTimeout())
      : server_(io_, {asio::ip::address_v4::loopback(), 0}, TestSite(), std::move(settings)),
        thread_([this] { io_.run(); }) {}
  ~RunningServer() {
    // Stop is posted so that it runs on the thread that runs the server, not beside its handlers.
    // After it nothing may keep io_ busy: run() returns when no work is left, and join waits for
    // that.
    asio::post(io_, [this] { server_.Stop(); });
    thread_.join();
  }
  // The server is asked for port 0, so the real number is known only from its endpoint.
  std::uint16_t Port() const { return server_.LocalEndpoint().port(); }

  static ServerSettings ShortTimeout() {
    ServerSettings settings;
    // Short, so that the test of silent clients takes about a second in all, yet ample for a
    // request over loopback.
    settings.requestTimeout = 500ms;
    return settings;
  }

 private:
  // The order of these members matters. The server needs io_ when it is built, and the thread must
  // start last, when both are ready; destruction runs the other way round.
  asio::io_context io_;
  StandinServer server_;
  std::thread thread_;
};

// GoogleTest makes a new fixture for each test, so each starts with a fresh server and port; only
// the site is shared.
class StandinServerTest : public testing::Test {
 protected:
  RunningServer server_;
};

// What the client makes of a reply: the page decoded by the charset it
// declares, then the card's lines cut out of it.
std::optional<std::u16string> ClientResult(const standin_test::HttpReply& reply) {
  const auto type = reply.headers.find("content-type");
  std::optional<std::string_view> contentType;
  if (type != reply.headers.end()) contentType = type->second;
  // A reply without the header passes nullopt, which leaves the charset to DecodePage. The view
  // points into reply.headers, which outlives the call.
  return ExtractCardResult(DecodePage(contentType, reply.body));
}

TEST_F(StandinServerTest, KnownCardGetsAGbkResultPage) {
  const auto reply = Get(server_.Port(), "/lxtnet/qryCard.do?cardno=10000001");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers.at("content-type"), "text/html; charset=GBK");
  // The length counts the bytes of the GBK body, not its characters.
  EXPECT_EQ(reply.headers.at("content-length"), std::to_string(reply.body.size()));
  EXPECT_EQ(reply.headers.at("connection"), "close");
  // The page declares its own charset, as the operator's does; the client
  // takes that one over the header's.
  EXPECT_EQ(charset::PageCharset(reply.headers.at("content-type"), reply.body), "gb2312");
  EXPECT_EQ(ClientResult(reply), u"卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止：2030-12-31");
}

// The whole client, QueryCard, against the stand-in: each card's page yields
// the card's lines, whatever its size; a page without a card yields none; the
// error card fails the query.
TEST_F(StandinServerTest, ClientQueryFindsEachCardsRecord) {
  const QueryEndpoint endpoint{"127.0.0.1", server_.Port()};
  struct Case {
    std::u16string_view number;
    std::optional<std::u16string> lines;
  } const cases[] = {
      {u"10000001", u"卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止：2030-12-31"},
      {u"20000002", u"卡号：20000002\r\n卡内余额：0.00元\r\n卡有效截止：2026-06-30"},
      {u"88888888", u"卡号：88888888\r\n卡内余额：99.99元\r\n卡有效截止：2031-01-01"},
      {u"12345678", std::nullopt},
      {u"1000000", std::nullopt},
      {u"100000011", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(standin_test::Utf16ToUtf8(c.number));
    EXPECT_EQ(QueryCard(c.number, endpoint), c.lines);
  }
  // The server answers this card with status 500, which the client must report as an exception and
  // not as "no card".
  EXPECT_THROW(QueryCard(u"99999999", endpoint), QueryError);
}

// The pages are about the size of the operator's: 20 KB, and 8 MB for the
// large card.
TEST_F(StandinServerTest, PagesHaveTheSizesOfRealOnes) {
  struct Case {
    std::string_view number;
    std::size_t minBytes;
    std::size_t maxBytes;
  } const cases[] = {
      {"10000001", 2'000, 20'480},
      {"20000002", 2'000, 20'480},
      {"88888888", 7'500'000, 9'000'000},
  };
  // Besides the size, the loop checks that the record can still be cut out of the page, also from
  // the one of several megabytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const auto reply = Get(server_.Port(), "/lxtnet/qryCard.do?cardno=" + std::string(c.number));
    ASSERT_EQ(reply.status, 200);
    EXPECT_GE(reply.body.size(), c.minBytes);
    EXPECT_LE(reply.body.size(), c.maxBytes);
    EXPECT_TRUE(ClientResult(reply));
  }
}

TEST_F(StandinServerTest, PagesWithoutACardHoldNoResult) {
  // Each of these comes close to a valid query: wrong length, an encoded blank after the number,
  // an empty or missing value, a name in capitals. All get status 200 and a page without a record,
  // so a client can't tell them from an unknown card by the status.
  const std::string_view targets[] = {
      "/lxtnet/qryCard.do?cardno=12345678",  "/lxtnet/qryCard.do?cardno=1000000",
      "/lxtnet/qryCard.do?cardno=100000011", "/lxtnet/qryCard.do?cardno=10000001%20",
      "/lxtnet/qryCard.do?cardno=",          "/lxtnet/qryCard.do",
      "/lxtnet/qryCard.do?CARDNO=10000001",
  };
  for (const std::string_view target : targets) {
    SCOPED_TRACE(target);
    const auto reply = Get(server_.Port(), target);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.at("content-type"), "text/html; charset=GBK");
    EXPECT_EQ(ClientResult(reply), std::nullopt);
  }
  EXPECT_NE(standin_test::GbkToUtf8(Get(server_.Port(), "/lxtnet/qryCard.do?cardno=1").body)
                .find("没有查到该卡信息"),
            std::string::npos);
}

TEST_F(StandinServerTest, CardNumberIsFoundAmongOtherParameters) {
  const std::string_view targets[] = {
      "/lxtnet/qryCard.do?x=1&cardno=10000001",
      "/lxtnet/qryCard.do?cardno=10000001&x=1",
      "http://127.0.0.1:8080/lxtnet/qryCard.do?cardno=10000001",
  };
  for (const std::string_view target : targets) {
    SCOPED_TRACE(target);
    const auto reply = Get(server_.Port(), target);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(ClientResult(reply),
              u"卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止：2030-12-31");
  }
}

TEST_F(StandinServerTest, StatusOfEachKindOfRequest) {
  struct Case {
    std::string_view request;
    // The requests are written out byte by byte because Get can only send well-formed ones. The
    // table shows where the server is lenient: bare line feeds, an empty line before the request,
    // HTTP/1.0, no Host. It also shows where it is strict: the case of the path, a slash at its
    // end, a header without a colon, a folded header.
    int status;
  } const cases[] = {
      {"GET /lxtnet/qryCard.do?cardno=99999999 HTTP/1.1\r\nHost: a\r\n\r\n", 500},
      {"GET /nope HTTP/1.1\r\n\r\n", 404},
      {"GET /lxtnet/qrycard.do?cardno=10000001 HTTP/1.1\r\n\r\n", 404},
      {"GET /lxtnet/qryCard.do/?cardno=10000001 HTTP/1.1\r\n\r\n", 404},
      {"GET /index.html HTTP/1.1\r\n\r\n", 404},
      {"POST /lxtnet/qryCard.do?cardno=10000001 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
      {"HEAD / HTTP/1.1\r\n\r\n", 405},
      {"GET / HTTP/1.1\r\n\r\n", 200},
      {"GET /?v=lanxitong1.0 HTTP/1.0\r\n\r\n", 200},
      {"GET / HTTP/1.1\nHost: a\n\n", 200},
      {"\r\nGET / HTTP/1.1\r\n\r\n", 200},
      {"GARBAGE\r\n\r\n", 400},
      {"GET /\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto raw = Exchange(server_.Port(), c.request);
    // The connection must end after error replies too, since the client reads until the close.
    EXPECT_TRUE(raw.closed);
    const auto reply = standin_test::ParseReply(raw.reply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->headers.at("connection"), "close");
    EXPECT_EQ(reply->headers.at("content-length"), std::to_string(reply->body.size()));
  }
}

TEST_F(StandinServerTest, HeadOfUpTo16KiBIsReadAndALongerOneGets431) {
  const auto requestOfSize = [](std::size_t size) {
    std::string request = "GET / HTTP/1.1\r\nX-Pad: ";
    // The padding makes the whole head exactly `size` bytes. For 16384, the 23 bytes already there
    // and the 4 of the ending leave 16357 to fill. A size below 27 would wrap around, as the
    // arithmetic is unsigned.
    request.append(size - request.size() - 4, 'a');
    request += "\r\n\r\n";
    return request;
  };
  const struct {
    std::size_t size;
    // The last size that is accepted, the first that is not, and one so large that the server may
    // answer before it has read it all; the 431 must reach the client even then.
    int status;
  } cases[] = {{16 * 1024, 200}, {16 * 1024 + 1, 431}, {1024 * 1024, 431}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto raw = Exchange(server_.Port(), requestOfSize(c.size));
    EXPECT_TRUE(raw.closed);
    const auto reply = standin_test::ParseReply(raw.reply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
  }
}

TEST_F(StandinServerTest, ClientThatEndsInTheMiddleOfItsHeadGets400) {
  // Only the sending side is closed, so the server sees the end of input and can still deliver its
  // reply.
  const auto raw = Exchange(server_.Port(), "GET / HTTP/1.1\r\nHost: a", /*halfClose=*/true);
  EXPECT_TRUE(raw.closed);
  const auto reply = standin_test::ParseReply(raw.reply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
}

TEST_F(StandinServerTest, SilentOrTricklingClientIsDropped) {
  for (const std::string_view sent : {std::string_view(), std::string_view("GET / HTTP/1.1\r\n")}) {
    SCOPED_TRACE(sent);
    // The fixture's limit is 500 ms, so a bound of 10 seconds leaves a wide margin. The connection
    // closes without any reply, also when a part of the head had arrived.
    const auto raw = Exchange(server_.Port(), sent, false, 10s);
    EXPECT_TRUE(raw.closed);
    EXPECT_EQ(raw.reply, "");
  }
}

TEST_F(StandinServerTest, HomePageIsUtf8AndShowsTheVersionEscaped) {
  const auto reply = Get(server_.Port(), "/?v=%3C<script>alert(1)</script>");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers.at("content-type"), "text/html; charset=UTF-8");
  EXPECT_NE(reply.body.find("澜溪通卡余额查询"), std::string::npos);
  // The version is shown as it was sent: "%3C" stays undecoded, while a literal "<" becomes
  // "&lt;".
  EXPECT_NE(reply.body.find("%3C&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(reply.body.find("<script>"), std::string::npos);

  EXPECT_NE(Get(server_.Port(), "/?v=lanxitong1.0").body.find("最新版本"), std::string::npos);
}

TEST(StandinServer, ServesOthersWhileAClientSitsSilent) {
  ServerSettings settings;
  // Longer than the 20 seconds the exchange below may take, so the answer can't be owed to the
  // silent client being dropped first.
  settings.requestTimeout = 60s;
  RunningServer server(settings);
  asio::io_context io;
  asio::ip::tcp::socket silent(io);
  // The connection is made and then left without a byte sent.
  silent.connect({asio::ip::address_v4::loopback(), server.Port()});
  // Answered within the exchange's bound, long before the silent client's
  // time is up.
  const auto raw = Exchange(server.Port(), GetRequest(server.Port(), "/"), false, 20s);
  EXPECT_TRUE(raw.closed);
  ASSERT_TRUE(standin_test::ParseReply(raw.reply));
  EXPECT_EQ(standin_test::ParseReply(raw.reply)->status, 200);
  // The server's end goes too: its stop closes the silent connection.
}

TEST(StandinServer, StopsByItselfAfterTheIdleTime) {
  asio::io_context io;
  bool stopped = false;
  ServerSettings settings;
  settings.idleExit = 300ms;
  settings.onStop = [&] { stopped = true; };
  StandinServer server(io, {asio::ip::address_v4::loopback(), 0}, TestSite(), settings);
  // Get blocks, and the server's handlers run in io.run_for on this thread, so the request needs a
  // thread of its own. The port is captured before that thread starts, so it does not touch the
  // server object.
  std::thread client(
      [port = server.LocalEndpoint().port()] { EXPECT_EQ(Get(port, "/").status, 200); });
  const auto start = std::chrono::steady_clock::now();
  io.run_for(30s);
  client.join();
  EXPECT_TRUE(stopped);
  // run_for returns early only when no work is left; taking less than the bound shows that the
  // server ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // Nothing listens any more.
  asio::io_context probe;
  asio::ip::tcp::socket socket(probe);
  asio::error_code ec;
  // The server object is still alive here, so a refused connection shows that stopping closed the
  // listening socket, not the destructor.
  socket.connect(server.LocalEndpoint(), ec);
  EXPECT_TRUE(ec);
}

TEST(StandinServer, StopClosesOpenConnections) {
  asio::io_context io;
  ServerSettings settings;
  // Beyond the 30 seconds of the run below, so only Stop can be what closes the connection.
  settings.requestTimeout = 60s;
  StandinServer server(io, {asio::ip::address_v4::loopback(), 0}, TestSite(), settings);
  asio::ip::tcp::socket client(io);
  client.async_connect(server.LocalEndpoint(), [&](const asio::error_code& ec) {
    ASSERT_FALSE(ec);
    // Let the server take the connection, then stop it.
    asio::post(io, [&] { asio::post(io, [&] { server.Stop(); }); });
  });
  std::array<char, 16> buffer{};
  bool closed = false;
  client.async_read_some(asio::buffer(buffer),
                         [&](const asio::error_code& ec, std::size_t) { closed = bool(ec); });
  io.run_for(30s);
  // stopped() is true when the context ran out of work, and false when run_for merely reached its
  // bound.
  EXPECT_TRUE(io.stopped()) << "run did not return after Stop";
  EXPECT_TRUE(closed);
}

TEST(StandinServer, RefusesANonLoopbackEndpoint) {
  asio::io_context io;
  // The constructor does its own check, whatever the text parser lets through: wildcards, an
  // outside address and even an IPv4 loopback address mapped into IPv6 are refused.
  for (const char* address : {"0.0.0.0", "192.0.2.1", "::", "::ffff:127.0.0.1"}) {
    EXPECT_THROW(StandinServer(io, {asio::ip::make_address(address), 0}, TestSite()),
                 ListenAddressError)
        << address;
  }
}

TEST(ParseListenAddress, TakesOnlyLoopbackAddresses) {
  struct Accepted {
    std::string_view text;
    std::string_view address;
    unsigned short port;
  } const accepted[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080},
      {"127.0.0.1:0", "127.0.0.1", 0},
      {"127.1.2.3:65535", "127.1.2.3", 65535},
      {"127.255.255.254:1", "127.255.255.254", 1},
      {"[::1]:8080", "::1", 8080},
  };
  for (const auto& c : accepted) {
    const auto endpoint = ParseListenAddress(c.text);
    EXPECT_EQ(endpoint.address().to_string(), c.address) << c.text;
    EXPECT_EQ(endpoint.port(), c.port) << c.text;
  }
  // The neighbours of the allowed values are here: the blocks 126 and 128 and port 65536. The rest
  // are names, mapped or link-local addresses, and a port or brackets that are missing or
  // malformed.
  const std::string_view refused[] = {
      "0.0.0.0:8080",
      "192.168.1.10:80",
      "10.0.0.1:1",
      "128.0.0.1:80",
      "126.255.255.255:80",
      "[::]:8080",
      "[::ffff:127.0.0.1]:80",
      "[fe80::1]:80",
      "localhost:8080",
      "127.0.0.1",
      "127.0.0.1:",
      "127.0.0.1:65536",
      "127.0.0.1:-1",
      "127.0.0.1:80x",
      ":8080",
      "::1:8080",
      "[::1]8080",
      "",
  };
  for (const std::string_view text : refused) {
    EXPECT_THROW(ParseListenAddress(text), ListenAddressError) << text;
  }
  // Formatting puts the brackets back, so the text can be parsed again.
  EXPECT_EQ(FormatEndpoint(ParseListenAddress("[::1]:80")), "[::1]:80");
  EXPECT_EQ(FormatEndpoint(ParseListenAddress("127.0.0.2:80")), "127.0.0.2:80");
}

}  // namespace
}  // namespace lanxitong::standin
