// The report forms of lanxitong-query: JSON string escaping, the lines of a
// result and their labels. (The program's whole output is checked against
// servers in tests/cli/QueryCommandTest.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CardReport.h"
#include "text/Utf8.h"

namespace lanxitong {
namespace {

std::string Json(std::u16string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

struct JsonCase {
  std::u16string text;
  std::string json;
};

TEST(CardReportTest, JsonStringEscaping) {
  // text | JSON
  const JsonCase cases[] = {
      {u"", R"("")"},
      {u"plain 12.34", R"("plain 12.34")"},
      {u"\"quoted\" back\\slash /", R"("\"quoted\" back\\slash /")"},
      {u"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::u16string(u"a\0b", 3), R"("a\u0000b")"},
      {u"\x01\x1f\x20\x7e\x7f", R"("\u0001\u001f ~\u007f")"},
      {u"卡号：１", "\"卡号：１\""},
      {u"\u00e9\U0001F600", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      // unpaired surrogates: high alone, low alone, high at the end, two highs
      {u"a\xD800"
       u"b",
       "\"a\xef\xbf\xbd"
       "b\""},
      {u"a\xDC00"
       u"b",
       "\"a\xef\xbf\xbd"
       "b\""},
      {u"a\xD83D", "\"a\xef\xbf\xbd\""},
      {u"\xD83D\xD83D\xDE00", "\"\xef\xbf\xbd\xf0\x9f\x98\x80\""},
      {u"\xD83D\"", "\"\xef\xbf\xbd\\\"\""},  // a surrogate cut off by an escape
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(c.text), c.json) << testing::PrintToString(c.json);
  }
}

// What a server's record may hold to act on a terminal or on the reading of a
// line, and how each form shows it: the terminal's \xHH / \uHHHH and JSON's
// \uXXXX. Everything else, tab and ordinary non-ASCII text included, passes.
TEST(CardReportTest, ControlsShowEscaped) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string display;  // TextBlock, without its line feed
    std::string json;     // AppendJsonString, without its quotes
  };
  const Case cases[] = {
      {"ESC clearing the screen", u"\x1b[2J", "\\x1b[2J", "\\u001b[2J"},
      {"BEL", u"a\x07", "a\\x07", "a\\u0007"},
      {"OSC 52 writing the clipboard", u"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07",
       "\\u001b]52;c;aGk=\\u0007"},
      {"OSC 0 retitling, ended by ST", u"\x1b]0;t\x1b\\", "\\x1b]0;t\\x1b\\",
       "\\u001b]0;t\\u001b\\\\"},
      {"NUL, backspace, lone LF and CR", std::u16string(u"\0\b\n\r", 4), "\\x00\\x08\\x0a\\x0d",
       "\\u0000\\b\\n\\r"},
      {"DEL", u"\x7f", "\\x7f", "\\u007f"},
      {"C1: 8-bit CSI, OSC, NEL", u"\u009b2J\u009d0;t\u0085", "\\x9b2J\\x9d0;t\\x85",
       "\\u009b2J\\u009d0;t\\u0085"},
      {"right-to-left override", u"12.34\u202e43.21", "12.34\\u202e43.21", "12.34\\u202e43.21"},
      {"embeddings, isolates, marks",
       u"\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u200e\u200f\u061c",
       "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c",
       "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c"},
      {"line and paragraph separators", u"a\u2028b\u2029", "a\\u2028b\\u2029", "a\\u2028b\\u2029"},
      {"tab stays a tab", u"a\tb", "a\tb", "a\\tb"},
      {"ordinary text passes", u"卡内余额：12.34元 \u00a0\u00e9\u2027\u202f\U0001F600",
       "卡内余额：12.34元 \xc2\xa0\xc3\xa9\xe2\x80\xa7\xe2\x80\xaf\xf0\x9f\x98\x80",
       "卡内余额：12.34元 \xc2\xa0\xc3\xa9\xe2\x80\xa7\xe2\x80\xaf\xf0\x9f\x98\x80"},
      {"unpaired surrogate", u"a\xD800", "a\xef\xbf\xbd", "a\xef\xbf\xbd"},
      // Invisible format characters: escaped for a terminal, exact in JSON.
      {"zero-width space, joiners, word joiner, BOM",
       u"1\u200b2\u200c\u200d\u2060\ufeff", "1\\u200b2\\u200c\\u200d\\u2060\\ufeff",
       "1\xe2\x80\x8b" "2\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf"},
      {"soft hyphen", u"12\u00ad34", "12\\xad34", "12\xc2\xad" "34"},
      {"interlinear annotation marks", u"\ufff9a\ufffab\ufffb",
       "\\ufff9a\\ufffab\\ufffb", "\xef\xbf\xb9" "a\xef\xbf\xba" "b\xef\xbf\xbb"},
      {"tag characters", u"5\U000E0041\U000E007F.00", "5\\U000e0041\\U000e007f.00",
       "5\xf3\xa0\x81\x81\xf3\xa0\x81\xbf.00"},
      {"a surrogate pair that is no tag passes", u"\U000E0100", "\xf3\xa0\x84\x80",
       "\xf3\xa0\x84\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBlock(c.text), c.display + "\n") << c.what;
    EXPECT_EQ(Json(c.text), "\"" + c.json + "\"") << c.what;
    EXPECT_EQ(DisplayText(ToUtf8(c.text)), c.display) << c.what;
  }
  // A message quoting the server's bytes: ill-formed ones become U+FFFD.
  EXPECT_EQ(DisplayText("bad \xff\x1b[31m"), "bad \xef\xbf\xbd\\x1b[31m");
}

// A record of any size goes out in pieces of bounded size, and no character
// is split between two pieces, a surrogate pair at a piece's edge included.
TEST(CardReportTest, LongRecordsGoOutInPieces) {
  std::u16string record;
  // Pairs and escapes at every offset against the pieces' edges.
  while (record.size() < 3 * kReportChunkBytes) record += u"\U0001F600a\x1b\u202e:\r\n";
  record += std::u16string(kReportChunkBytes, u'x');  // one long line alone
  CardReport report;
  report.card = "1";
  report.outcome = CardReport::Outcome::kFound;
  report.result = record;
  for (const bool json : {false, true}) {
    std::vector<std::string> pieces;
    const ByteSink sink = [&pieces](std::string_view bytes) {
      pieces.emplace_back(bytes);
      return true;
    };
    ASSERT_TRUE(json ? WriteJsonLine(report, sink) : WriteTextBlock(record, sink));
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_LE(piece.size(), 2 * kReportChunkBytes);
      EXPECT_TRUE(IsWellFormedUtf8(piece)) << "a piece ends inside a character";
      joined += piece;
    }
    EXPECT_GT(pieces.size(), 3u);
    EXPECT_EQ(joined.find("\xef\xbf\xbd"), std::string::npos) << "a surrogate pair was split";
  }
  // A sink that fails ends the report.
  std::size_t calls = 0;
  EXPECT_FALSE(WriteTextBlock(record, [&calls](std::string_view) { return ++calls, false; }));
  EXPECT_EQ(calls, 1u);
}

TEST(CardReportTest, LinesSplitAtCrLfOnly) {
  using Lines = std::vector<std::u16string_view>;
  EXPECT_EQ(ResultLines(u""), Lines{});
  EXPECT_EQ(ResultLines(u"a"), Lines{u"a"});
  EXPECT_EQ(ResultLines(u"a\r\nb"), (Lines{u"a", u"b"}));
  EXPECT_EQ(ResultLines(u"a\r\n"), (Lines{u"a", u""}));
  EXPECT_EQ(ResultLines(u"\r\n"), (Lines{u"", u""}));
  EXPECT_EQ(ResultLines(u"a\rb\nc\n\r"), Lines{u"a\rb\nc\n\r"});
  EXPECT_EQ(ResultLines(u"a\r\r\nb"), (Lines{u"a\r", u"b"}));
}

struct LabelCase {
  std::u16string_view line;
  bool split;
  std::u16string_view label;
  std::u16string_view value;
};

TEST(CardReportTest, LabelAtTheFirstColon) {
  // line | has a label | label | value
  const LabelCase cases[] = {
      {u"卡内余额：12.34元", true, u"卡内余额", u"12.34元"},
      {u"卡内余额:12.34", true, u"卡内余额", u"12.34"},
      {u" a : b ", true, u" a ", u" b "},
      {u"a:b：c", true, u"a", u"b：c"},
      {u"a：b:c", true, u"a", u"b:c"},
      {u"：", true, u"", u""},
      {u"no colon here", false, u"", u""},
      {u"﹕ ∶ ︓", false, u"", u""},  // other colon-like characters are no labels' end
      {u"", false, u"", u""},
  };
  for (const auto& c : cases) {
    const auto field = SplitAtLabel(c.line);
    ASSERT_EQ(field.has_value(), c.split) << testing::PrintToString(std::u16string(c.line));
    if (!field) continue;
    EXPECT_EQ(field->label, c.label);
    EXPECT_EQ(field->value, c.value);
  }
}

TEST(CardReportTest, JsonLineOfEachOutcome) {
  CardReport found;
  found.card = "1";
  found.outcome = CardReport::Outcome::kFound;
  found.result = u"卡号：1\r\nplain";
  EXPECT_EQ(JsonLine(found), R"({"card":"1","outcome":"found","lines":["卡号：1","plain"],)"
                             R"("fields":[{"label":"卡号","value":"1"},null]})"
                             "\n");

  CardReport failed;
  failed.card = "2";
  failed.outcome = CardReport::Outcome::kFailed;
  failed.failureKind = "reply";
  failed.failureMessage = "bad \xff byte";  // a server's bytes quoted in the message
  EXPECT_EQ(JsonLine(failed),
            "{\"card\":\"2\",\"outcome\":\"failed\",\"failure\":{\"kind\":\"reply\","
            "\"message\":\"bad \xef\xbf\xbd byte\"}}\n");
  failed.failureKind = "status";
  failed.failureStatus = 503;
  EXPECT_EQ(JsonLine(failed),
            "{\"card\":\"2\",\"outcome\":\"failed\",\"failure\":{\"kind\":\"status\","
            "\"message\":\"bad \xef\xbf\xbd byte\",\"status\":503}}\n");
}

}  // namespace
}  // namespace lanxitong
