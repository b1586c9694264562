// The request bytes: the request-target made from the number, and the whole
// request with its three headers in order.
#include "query/http/HttpRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanxitong {
namespace {

struct TargetCase {
  std::u16string number;
  std::string sentAfterCardno;
};

TEST(BuildQueryTarget, OneBytePerCodeUnit) {
  const std::vector<TargetCase> cases = {
      {u"12345", "12345"},
      {u"", ""},
      {u"1.5", "1.5"},
      {u"a%2F&b=c+d/e\\f?g", "a%2F&b=c+d/e\\f?g"},
      {u"!~\"'<>", "!~\"'<>"},
      {u"\uFF11\uFF12", "??"},  // full-width digits
      {u"1\u30002", "1?2"},     // ideographic space
      {u"\u00e9", "?"},         // U+0080 and up, Latin-1 included
      {u"\u0080\u07ff", "??"},
      {u"\U0001F600", "??"},                       // two code units, two bytes
      {std::u16string(1, char16_t(0xD800)), "?"},  // an unpaired surrogate
      {u"12#34", "12"},
      {u"#12", ""},
      {u"1\u00e9#\u00e9", "1?"},
      {u"1\t2", "1%092"},  // control characters are percent-encoded
      {u"1\r\n2", "1%0D%0A2"},
      {std::u16string(u"a\0b", 3), "a%00b"},
      {u"\u001f\u007f", "%1F%7F"},
      {u"a b", "a%20b"},  // never left by QueryCard, still kept on one line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildQueryTarget(c.number), "/lxtnet/qryCard.do?cardno=" + c.sentAfterCardno)
        << "expected " << c.sentAfterCardno;
  }
}

TEST(BuildGetRequest, ExactBytes) {
  EXPECT_EQ(BuildGetRequest("/lxtnet/qryCard.do?cardno=12345", {"card.example", 8080}),
            "GET /lxtnet/qryCard.do?cardno=12345 HTTP/1.1\r\n"
            "Host: card.example:8080\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; WOW64; "
            "Trident/4.0)\r\n"
            "\r\n");
}

TEST(BuildGetRequest, HostCarriesTheEndpointPort) {
  const std::string request = BuildGetRequest("/x", {"127.0.0.1", 40123});
  EXPECT_NE(request.find("\r\nHost: 127.0.0.1:40123\r\n"), std::string::npos) << request;
}

TEST(BuildGetRequest, RefusesHostsThatWouldBreakTheHeader) {
  for (const std::string& host : std::vector<std::string>{"", "a b", "a\r\nX: y", "a\tb",
                                                          "h\xc3\xa9", std::string("a\0b", 3)}) {
    EXPECT_THROW(BuildGetRequest("/x", {host, 8080}), HttpError) << host;
  }
}

}  // namespace
}  // namespace lanxitong
