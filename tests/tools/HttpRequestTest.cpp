/*
 * Checks the steps that take an HTTP request apart, using literal text and no connection.
 * FindHeadEnd tells where the head ends in the bytes received so far, ParseRequestHead turns a
 * complete head into method and target, and TargetPath and QueryParameter split such a target.
 * Input that is incomplete, malformed or lacks the parameter shows in the return value, as npos or
 * an empty optional.
 */
#include "tools/HttpRequest.h"

#include <gtest/gtest.h>

namespace lanxitong::standin {
namespace {

// The result is the offset just past the empty line, where a body would begin: 14 bytes of request
// line and two CRLFs give 18. The two line ends may be of different kinds.
TEST(FindHeadEnd, FindsTheEmptyLineWithEitherLineEnd) {
  struct Case {
    std::string_view data;
    std::size_t end;
  } const cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", 18},
      {"GET / HTTP/1.1\n\n", 16},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", 27},
      {"GET / HTTP/1.1\nHost: a\r\n\n", 25},
      {"GET / HTTP/1.1\r\nHost: a\r\n", std::string_view::npos},
      {"GET / HTTP/1.1\r\n\r", std::string_view::npos},
      {"GET / HTTP/1.1\r\r\n", std::string_view::npos},  // CR CR LF is no empty line
      {"", std::string_view::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindHeadEnd(c.data), c.end) << c.data;
    // Fed a byte at a time, resuming where the last search stopped, the
    // answer is the same.
    std::size_t found = std::string_view::npos;
    // The second argument is the number of bytes already searched. In the first row the end is
    // found at n = 18 with a start of 17, where only the last LF is new, so the search has to take
    // account of bytes before its start. The empty row never enters the loop and keeps npos.
    for (std::size_t n = 1; n <= c.data.size() && found == std::string_view::npos; ++n) {
      found = FindHeadEnd(c.data.substr(0, n), n - 1);
    }
    EXPECT_EQ(found, c.end) << "byte by byte: " << c.data;
  }
}

TEST(ParseRequestHead, TakesWellFormedHeads) {
  struct Case {
    std::string_view head;
    std::string_view method;
    std::string_view target;
  } const cases[] = {
      {"GET /lxtnet/qryCard.do?cardno=1 HTTP/1.1\r\nHost: a:8080\r\nAccept: */*\r\n\r\n", "GET",
       "/lxtnet/qryCard.do?cardno=1"},
      {"GET / HTTP/1.0\n\n", "GET", "/"},
      {"\r\nGET / HTTP/1.1\r\n\r\n", "GET", "/"},
      {"POST /x HTTP/1.1\r\nContent-Length: 0\r\nX-Empty:\r\nX-Tab:\ta\tb\r\n\r\n", "POST", "/x"},
      {"GET http://127.0.0.1:8080/lxtnet/qryCard.do?cardno=1 HTTP/1.1\r\n\r\n", "GET",
       "/lxtnet/qryCard.do?cardno=1"},
      {"GET HTTP://example?cardno=1 HTTP/1.1\r\n\r\n", "GET", "/?cardno=1"},
      {"GET http://127.0.0.1:8080 HTTP/1.1\r\n\r\n", "GET", "/"},
      {"GET /?v=\xE7\x89\x88 HTTP/1.1\r\n\r\n", "GET", "/?v=\xE7\x89\x88"},
  };
  for (const Case& c : cases) {
    const auto head = ParseRequestHead(c.head);
    // Ends the test here when the head is refused, because the next lines dereference the result.
    ASSERT_TRUE(head) << c.head;
    EXPECT_EQ(head->method, c.method);
    EXPECT_EQ(head->target, c.target);
  }
}

TEST(ParseRequestHead, RefusesMalformedHeads) {
  using namespace std::string_view_literals;
  // The row with a NUL needs its sv suffix. Without it the view would end at "GET /a" and be
  // refused for being cut short, so the NUL itself would go untested.
  const std::string_view cases[] = {
      "\r\n\r\n",
      "GARBAGE\r\n\r\n",
      "GET /\r\n\r\n",
      "GET / HTTP/1.1 extra\r\n\r\n",
      "GET  / HTTP/1.1\r\n\r\n",
      "GET / HTTP/2.0\r\n\r\n",
      "GET / http/1.1\r\n\r\n",
      "G(T / HTTP/1.1\r\n\r\n",
      "GET lxtnet/qryCard.do HTTP/1.1\r\n\r\n",
      "GET ftp://host/ HTTP/1.1\r\n\r\n",
      "GET http:///x HTTP/1.1\r\n\r\n",
      "GET /a\x01 HTTP/1.1\r\n\r\n",
      "GET /a\0b HTTP/1.1\r\n\r\n"sv,
      "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
      "GET / HTTP/1.1\r\nHost : a\r\n\r\n",
      "GET / HTTP/1.1\r\n: empty name\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n",
      "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n",
      "GET / HTTP/1.1\r\nX: a\x7F\r\n\r\n",
      "GET / HTTP/1.1\r\n",  // no empty line
  };
  for (const std::string_view head : cases) {
    EXPECT_FALSE(ParseRequestHead(head)) << head;
  }
}

// A name without a value gives an empty string, while an absent name gives nullopt. The value runs
// from the first "=" to the next "&" and is returned undecoded, so 1%202+3 keeps its escape and
// its plus sign.
TEST(QueryParameter, FindsTheFirstParameterByExactName) {
  struct Case {
    std::string_view target;
    std::optional<std::string_view> cardno;
  } const cases[] = {
      {"/lxtnet/qryCard.do?cardno=10000001", "10000001"},
      {"/lxtnet/qryCard.do?a=1&cardno=2&cardno=3", "2"},
      {"/lxtnet/qryCard.do?cardno=", ""},
      {"/lxtnet/qryCard.do?cardno", ""},
      {"/lxtnet/qryCard.do?cardno=1%202+3", "1%202+3"},
      {"/lxtnet/qryCard.do?cardno=1=2", "1=2"},
      {"/lxtnet/qryCard.do?CARDNO=1", std::nullopt},
      {"/lxtnet/qryCard.do?xcardno=1", std::nullopt},
      {"/lxtnet/qryCard.do", std::nullopt},
      {"/lxtnet/qryCard.do?", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QueryParameter(c.target, "cardno"), c.cardno) << c.target;
  }
  EXPECT_EQ(TargetPath("/lxtnet/qryCard.do?cardno=1"), "/lxtnet/qryCard.do");
  EXPECT_EQ(TargetPath("/"), "/");
}

}  // namespace
}  // namespace lanxitong::standin
