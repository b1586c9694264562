// QueryCard end to end against the scripted server: the request it sends for
// a card-number text, and the answer it makes of the server's reply through
// the charset decoding and the result extraction.
#include "query/QueryCard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "query/http/HttpRequest.h"
#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using test::ConnectionEnd;
using test::ScriptedReply;
using test::ScriptedServer;

// The worked example page, in GBK and in UTF-8.
const std::string kGbkPage =
    "<form></form><table><tr><td bgcolor='#E4F2F3'>\xbf\xa8\xba\xc5\xa3\xba"
    "0001<br>\xbf\xa8\xc4\xda\xd3\xe0\xb6\xee\xa3\xba"
    "12.34<br>\xbf\xa8\xd3\xd0\xd0\xa7\xbd\xd8\xd6\xb9\xa3\xba"
    "2030-12-31</td></tr></table><br><a>\xb7\xb5\xbb\xd8\xca\xd7\xd2\xb3</a>";
const std::string kUtf8Page =
    "<form></form><table><tr><td bgcolor='#E4F2F3'>卡号：0001<br>卡内余额：12.34<br>"
    "卡有效截止：2030-12-31</td></tr></table><br><a>返回首页</a>";
const std::u16string kResult = u"卡号：0001\r\n卡内余额：12.34\r\n卡有效截止：2030-12-31";

// A GBK head whose META declares gb2312, attributes in either order.
const std::string kGbkHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
    "<title>\xb2\xe9\xd1\xaf</title></head><body>";
const std::string kGbkHeadReversed =
    "<html><head><meta content=\"text/html; charset=gb2312\" http-equiv=\"Content-Type\">"
    "<title>\xb2\xe9\xd1\xaf</title></head><body>";

std::string Reply(const std::string& headers, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string Chunked(const std::string& headers, const std::string& body) {
  std::string reply = "HTTP/1.1 200 OK\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 50) {
    const std::string piece = body.substr(at, 50);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    reply += std::string(size) + "\r\n" + piece + "\r\n";
  }
  return reply + "0\r\n\r\n";
}

struct Answer {
  bool fails = false;
  std::optional<std::u16string> result;
};
const Answer kFails{true, std::nullopt};
const Answer kNoResult{false, std::nullopt};
Answer Text(std::u16string text) { return {false, std::move(text)}; }

struct QueryCase {
  const char* name;
  std::u16string cardNumber;
  std::string sentAfterCardno;
  std::string reply;
  Answer answer;
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

std::vector<QueryCase> Cases() {
  const std::string page = Reply("Content-Type: text/html; charset=GBK\r\n", kGbkPage);
  return {
      {"GbkDeclaredInHeader", u"0001", "0001", page, Text(kResult)},
      {"Utf8DeclaredInHeader", u"0001", "0001",
       Reply("Content-Type: text/html; charset=UTF-8\r\n", kUtf8Page), Text(kResult)},
      {"GbkChunked", u"0001", "0001", Chunked("Content-Type: text/html;charset=gbk\r\n", kGbkPage),
       Text(kResult)},
      {"Gb2312DeclaredInMeta", u"0001", "0001",
       Reply("Content-Type: text/html\r\n", kGbkHead + kGbkPage), Text(kResult)},
      {"MetaContentBeforeHttpEquiv", u"0001", "0001",
       Reply("Content-Type: text/html\r\n", kGbkHeadReversed + kGbkPage), kNoResult},
      {"NoContentTypeDecodesByteForCharacter", u"0001", "0001", Reply("", kUtf8Page), kNoResult},
      {"PageWithoutResultMarker", u"0001", "0001",
       Reply("Content-Type: text/html; charset=UTF-8\r\n", "<html>无此卡</html>"), kNoResult},
      {"NoContentIsNoResult", u"0001", "0001", "HTTP/1.1 204 No Content\r\n\r\n", kNoResult},
      {"ContinueThenPage", u"0001", "0001", "HTTP/1.1 100 Continue\r\n\r\n" + page, Text(kResult)},
      {"NotFoundFailsWhateverThePage", u"0001", "0001",
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=GBK\r\nContent-Length: " +
           std::to_string(kGbkPage.size()) + "\r\n\r\n" + kGbkPage,
       kFails},
      {"ServerErrorFails", u"0001", "0001", "HTTP/1.1 500 Internal Server Error\r\n\r\n", kFails},
      {"SpacesRemoved", u"12 345", "12345", page, Text(kResult)},
      {"SpacesOnly", u"   ", "", page, Text(kResult)},
      {"DotPercentAmpersandPlusUnchanged", u" 1.2%3&4+5 ", "1.2%3&4+5", page, Text(kResult)},
      {"FullWidthDigitsAndIdeographicSpace", u"\uFF11 \uFF12\u3000\uFF13", "????", page,
       Text(kResult)},
      {"OutsideTheBmpTwoBytes", u"1\U00020000", "1??", page, Text(kResult)},
      {"FragmentNotSent", u"12#34", "12", page, Text(kResult)},
      {"ControlCharactersEncoded", u"1\t2\r\n3\u007f", "1%092%0D%0A3%7F", page, Text(kResult)},
  };
}

class QueryCardCase : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryCardCase, AgainstScriptedServer) {
  const QueryCase& c = GetParam();
  ScriptedServer server(ScriptedReply::Bytes(c.reply, ConnectionEnd::kClose));
  const QueryEndpoint endpoint{"127.0.0.1", server.Port()};
  std::optional<std::u16string> answer;
  bool failed = false;
  try {
    answer = QueryCard(c.cardNumber, endpoint);
  } catch (const QueryError&) {
    failed = true;
  }
  EXPECT_EQ(failed, c.answer.fails);
  if (!c.answer.fails) {
    EXPECT_EQ(answer, c.answer.result);
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The fixed headers as the request defines them (their text: HttpRequestTest).
  const std::string headers = "Accept: " + std::string(kQueryAccept) + "\r\n" +
                              "User-Agent: " + std::string(kQueryUserAgent) + "\r\n";
  EXPECT_EQ(requests[0], "GET /lxtnet/qryCard.do?cardno=" + c.sentAfterCardno + " HTTP/1.1\r\n" +
                             "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n" + headers +
                             "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryCardCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<QueryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(QueryCard, TwoQueriesShareNothing) {
  const std::string page =
      "HTTP/1.1 200 OK\r\nSet-Cookie: session=1\r\nContent-Type: text/html; charset=GBK\r\n"
      "Content-Length: " +
      std::to_string(kGbkPage.size()) + "\r\n\r\n" + kGbkPage;
  ScriptedServer server({ScriptedReply::Bytes(page, ConnectionEnd::kHoldOpen),
                         ScriptedReply::Bytes(page, ConnectionEnd::kHoldOpen)});
  const QueryEndpoint endpoint{"127.0.0.1", server.Port()};
  EXPECT_EQ(QueryCard(u"1", endpoint), kResult);
  EXPECT_EQ(QueryCard(u"1", endpoint), kResult);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], requests[1]);
  EXPECT_EQ(requests[1].find("Cookie"), std::string::npos);
  EXPECT_EQ(server.Connections(), 2u);
}

TEST(QueryCard, RedirectIsNotFollowed) {
  ScriptedServer server(
      {ScriptedReply::Bytes("HTTP/1.1 302 Found\r\nLocation: /lxtnet/other.do\r\n\r\n"),
       ScriptedReply::Bytes(Reply("Content-Type: text/html; charset=GBK\r\n", kGbkPage))});
  EXPECT_THROW(QueryCard(u"1", {"127.0.0.1", server.Port()}), QueryError);
  EXPECT_EQ(server.Connections(), 1u);
}

TEST(QueryCard, UnresolvableNameAndRefusedConnectionFail) {
  EXPECT_THROW(QueryCard(u"1", {"lanxitong-test.invalid", 8080}), QueryError);
  EXPECT_THROW(QueryCard(u"1", {"127.0.0.1", test::ClosedLoopbackPort()}), QueryError);
}

}  // namespace
}  // namespace lanxitong
