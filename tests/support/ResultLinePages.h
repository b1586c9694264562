// Result pages whose records carry line breaks of every kind, with the lines
// that the window's results box and lanxitong-query (its text form and
// JSON's "lines") must both show for each: the one line rule of
// query/extract/ResultLines.h seen through both front ends.
#pragma once

#include <string>
#include <vector>

namespace lanxitong::test {

struct ResultLinePage {
  const char* what;
  std::string body;                   // the page, UTF-8
  std::vector<std::u16string> lines;  // what both front ends show
};

// A result page in UTF-8 around the card's `record`.
inline std::string RecordPage(const std::string& record) {
  return "<html><body><form></form><table><tr><td bgcolor='#E4F2F3'>" + record +
         "</td></tr></table><br><a href='/'>返回首页</a></body></html>";
}

// The whole reply that carries `body`.
inline std::string ResultLineReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

inline const std::vector<ResultLinePage>& ResultLinePages() {
  static const std::vector<ResultLinePage> pages{
      {"the labels' CR LF",
       RecordPage("卡号：1<br>卡内余额：12.34元<br>卡有效截止：2030-12-31"),
       {u"卡号：1", u"卡内余额：12.34元", u"卡有效截止：2030-12-31"}},
      {"a page with LF line ends (each before a label's CR LF: an empty line)",
       RecordPage("卡号：1\n<br>卡内余额：12.34元\n<br>卡有效截止：2030-12-31\n"),
       {u"卡号：1", u"", u"卡内余额：12.34元", u"", u"卡有效截止：2030-12-31", u""}},
      {"a page with CR line ends",
       RecordPage("卡号：1\r2<br>卡内余额：12.34元\r"),
       {u"卡号：1", u"2", u"卡内余额：12.34元", u""}},
      {"the page's own CR LF", RecordPage("卡号：1\r\n2"), {u"卡号：1", u"2"}},
      {"LF CR is two breaks, CR CR LF two",
       RecordPage("卡号：a\n\rb\r\r\nc"),
       {u"卡号：a", u"", u"b", u"", u"c"}},
      {"a break that ends the record leaves an empty last line",
       RecordPage("卡号：1\r\n"),
       {u"卡号：1", u""}},
      {"VT, FF and NEL end no line", RecordPage("卡号：a\vb\fc\u0085d"), {u"卡号：a\vb\fc\u0085d"}},
      // A result page without the card's record: the empty result.
      {"the empty result: one empty line", "返回首页", {u""}},
  };
  return pages;
}

}  // namespace lanxitong::test
