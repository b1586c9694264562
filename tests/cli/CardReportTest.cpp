// The report forms of lanxitong-query: JSON string escaping, the lines of a
// result and their labels. (The program's whole output is checked against
// servers in tests/query/CliTest.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CardReport.h"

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
      {u"\u00e9\u2028\U0001F600", "\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\""},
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
