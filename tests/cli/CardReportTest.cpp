// The report forms of lanxitong-query: JSON string escaping, the lines of a
// result and their labels, the typed balance and end of validity. (The
// program's whole output is checked against servers in
// tests/cli/QueryCommandTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/CardReport.h"
#include "cli/CardValues.h"
#include "text/Utf8.h"

namespace lanxitong {
namespace {

std::string Json(std::u16string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// What the program writes for a card, gathered from its pieces.
ByteSink Into(std::string& out) {
  return [&out](std::string_view piece) {
    out += piece;
    return true;
  };
}

std::string TextBlock(std::u16string_view result) {
  std::string out;
  EXPECT_TRUE(WriteTextBlock(result, Into(out)));
  return out;
}

std::string JsonLine(const CardReport& report) {
  std::string out;
  EXPECT_TRUE(WriteJsonLine(report, Into(out)));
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
      {"zero-width space, joiners, word joiner, BOM", u"1\u200b2\u200c\u200d\u2060\ufeff",
       "1\\u200b2\\u200c\\u200d\\u2060\\ufeff",
       "1\xe2\x80\x8b"
       "2\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf"},
      {"soft hyphen", u"12\u00ad34", "12\\xad34",
       "12\xc2\xad"
       "34"},
      {"interlinear annotation marks", u"\ufff9a\ufffab\ufffb", "\\ufff9a\\ufffab\\ufffb",
       "\xef\xbf\xb9"
       "a\xef\xbf\xba"
       "b\xef\xbf\xbb"},
      {"tag characters", u"5\U000E0041\U000E007F.00", "5\\U000e0041\\U000e007f.00",
       "5\xf3\xa0\x81\x81\xf3\xa0\x81\xbf.00"},
      // Every default-ignorable code point, by its property: invisible
      // operators, deprecated format characters, the Mongolian vowel
      // separator, the combining grapheme joiner, variation selectors (the
      // supplement's too), Hangul fillers, musical symbol format controls.
      {"invisible operators", u"1\u20612\u2062\u2063\u2064", "1\\u20612\\u2062\\u2063\\u2064",
       "1\xe2\x81\xa1"
       "2\xe2\x81\xa2\xe2\x81\xa3\xe2\x81\xa4"},
      {"deprecated format characters", u"\u206a\u206f", "\\u206a\\u206f",
       "\xe2\x81\xaa\xe2\x81\xaf"},
      {"Mongolian vowel separator, grapheme joiner", u"1\u180e2\u034f", "1\\u180e2\\u034f",
       "1\xe1\xa0\x8e"
       "2\xcd\x8f"},
      {"variation selectors", u"12\ufe0f\U000E0100\U000E01EF", "12\\ufe0f\\U000e0100\\U000e01ef",
       "12\xef\xb8\x8f\xf3\xa0\x84\x80\xf3\xa0\x87\xaf"},
      {"Hangul fillers", u"\u3164\uffa0\u115f\u1160", "\\u3164\\uffa0\\u115f\\u1160",
       "\xe3\x85\xa4\xef\xbe\xa0\xe1\x85\x9f\xe1\x85\xa0"},
      {"musical symbol format control", u"\U0001D173", "\\U0001d173", "\xf0\x9d\x85\xb3"},
      {"a surrogate pair that shows passes", u"\U00020000\U0001F600",
       "\xf0\xa0\x80\x80\xf0\x9f\x98\x80", "\xf0\xa0\x80\x80\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    // In a result a CR or an LF ends a line (TextFormLinesAreTheResultLines).
    if (c.text.find_first_of(u"\r\n") == std::u16string::npos) {
      EXPECT_EQ(TextBlock(c.text), c.display + "\n") << c.what;
    }
    EXPECT_EQ(Json(c.text), "\"" + c.json + "\"") << c.what;
    EXPECT_EQ(DisplayText(ToUtf8(c.text)), c.display) << c.what;
  }
  // A message quoting the server's bytes: ill-formed ones become U+FFFD.
  EXPECT_EQ(DisplayText("bad \xff\x1b[31m"), "bad \xef\xbf\xbd\\x1b[31m");
}

// The text form escapes at least what JSON escapes beyond its own short forms,
// so that no character that JSON keeps off a terminal reaches it in text.
TEST(CardReportTest, TextEscapesAllThatJsonEscapes) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    // CR and LF end a line in the text form (the one line rule), so they
    // never stand inside one.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == u'\r' || c == u'\n' ||
        !IsEscapedForDisplay(static_cast<char16_t>(c))) {
      continue;
    }
    const std::string shown = TextBlock(std::u16string(1, static_cast<char16_t>(c)));
    EXPECT_EQ(shown[0], '\\') << std::hex << static_cast<unsigned>(c);
  }
}

// A record of many lines goes out in pieces of bounded size, each ending at
// the end of a line (text) or of an element (JSON), so that no character or
// escape is split between two pieces, a surrogate pair included.
TEST(CardReportTest, LongRecordsGoOutInPieces) {
  std::u16string record;
  // Pairs and escapes at every offset against the pieces' edges.
  while (record.size() < 3 * kReportPieceBytes) record += u"\U0001F600a\x1b\u202e:\r\n";
  record += std::u16string(kReportPieceBytes, u'x');  // one long line alone
  CardReport report;
  report.card = "1";
  report.outcome = CardReport::Outcome::kFound;
  report.result = record;
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::vector<std::string> pieces;
    const ByteSink sink = [&pieces](std::string_view bytes) {
      pieces.emplace_back(bytes);
      return true;
    };
    ASSERT_TRUE(json ? WriteJsonLine(report, sink) : WriteTextBlock(record, sink));
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_LE(piece.size(), 2 * kReportPieceBytes + 16);
      EXPECT_TRUE(IsWellFormedUtf8(piece)) << "a piece ends inside a character";
      // Text: each piece ends a line; JSON: each but the first starts with
      // what follows an element of "lines" or "fields".
      if (!json) {
        EXPECT_EQ(piece.back(), '\n');
      } else if (!joined.empty()) {
        EXPECT_TRUE(piece[0] == ',' || piece[0] == ']') << piece[0];
      }
      joined += piece;
    }
    EXPECT_GT(pieces.size(), 3u);
    EXPECT_EQ(joined.find("\xef\xbf\xbd"), std::string::npos) << "a surrogate pair was split";
    EXPECT_EQ(joined, json ? JsonLine(report) : TextBlock(record));
  }
  // A sink that fails ends the report.
  std::size_t calls = 0;
  EXPECT_FALSE(WriteTextBlock(record, [&calls](std::string_view) { return ++calls, false; }));
  EXPECT_EQ(calls, 1u);
}

// The text form's lines are the result's lines (ResultLines), each ending in
// LF: a CR of the record never goes out, and an empty result is one line feed.
TEST(CardReportTest, TextFormLinesAreTheResultLines) {
  EXPECT_EQ(TextBlock(u""), "\n");
  EXPECT_EQ(TextBlock(u"a\rb\nc\r\nd"), "a\nb\nc\nd\n");
  EXPECT_EQ(TextBlock(u"a\r\n"), "a\n\n");
  EXPECT_EQ(TextBlock(u"a\n\rb"), "a\n\nb\n");
}

// Millions of lines without a label (a record of lone CRs: empty lines, each
// a null field) go out in pieces of bounded size like any other record.
TEST(CardReportTest, LinesWithoutALabelGoOutInPieces) {
  CardReport report;
  report.card = "1";
  report.outcome = CardReport::Outcome::kFound;
  report.result = std::u16string(3 * kReportPieceBytes, u'\r');
  std::size_t largest = 0;
  std::size_t pieces = 0;
  ASSERT_TRUE(WriteJsonLine(report, [&](std::string_view bytes) {
    largest = std::max(largest, bytes.size());
    return ++pieces, true;
  }));
  EXPECT_LE(largest, 2 * kReportPieceBytes);
  EXPECT_GT(pieces, 3u);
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

// The value after 卡内余额's colon | "balance" | "unit" (no amount: null).
TEST(CardValuesTest, BalanceAsPlainDecimal) {
  const struct {
    std::u16string value;
    std::optional<std::string> amount;
    std::u16string unit;
  } cases[] = {
      // What pages write
      {u"12.34元", "12.34", u"元"},
      {u"0.00元", "0.00", u"元"},
      {u".50元", "0.50", u"元"},
      {u"-.50元", "-0.50", u"元"},
      {u"12,345.67元", "12345.67", u"元"},
      {u"1,234,567元", "1234567", u"元"},
      {u" 8元", "8", u"元"},  // "卡内余额: 8元"
      {u"-3.00元", "-3.00", u"元"},
      {u"12.34", "12.34", u""},
      {u"\t12.34 元 ", "12.34", u"元"},
      {u"007.50元", "7.50", u"元"},
      {u"0元", "0", u"元"},
      {u"-0.00元", "-0.00", u"元"},
      {u"5.5元", "5.5", u"元"},
      // A trailing text is the unit's, exactly
      {u"5.00元（含押金2.00元）", "5.00", u"元（含押金2.00元）"},
      {u"5.00 CNY", "5.00", u"CNY"},
      {u"5.00\u00a0元", "5.00", u"\u00a0元"},
      // No number at the start
      {u"", std::nullopt, u""},
      {u"   ", std::nullopt, u""},
      {u"暂无", std::nullopt, u""},
      {u"¥ 5.00元", std::nullopt, u""},
      {u"￥5.00元", std::nullopt, u""},
      {u"（截至2024-06-01）5.00元", std::nullopt, u""},
      {u"+5.00元", std::nullopt, u""},
      {u"\u22125.00元", std::nullopt, u""},  // MINUS SIGN
      {u"-元", std::nullopt, u""},
      {u".元", std::nullopt, u""},
      {u"--5元", std::nullopt, u""},
      // Full-width digits are no number, before or after ASCII ones
      {u"１２.３４元", std::nullopt, u""},
      {u"1２.34元", std::nullopt, u""},
      {u"12．34元", std::nullopt, u""},
      {u"12。34元", std::nullopt, u""},
      {u"12，345元", std::nullopt, u""},
      // A number that runs on into ASCII text is something else
      {u"2024-06-01 5.00元", std::nullopt, u""},
      {u"1.5e3元", std::nullopt, u""},
      {u"12.34.56元", std::nullopt, u""},
      {u"5.元", std::nullopt, u""},
      {u"12.34x", std::nullopt, u""},
      // Misplaced separators
      {u"1,23.00元", std::nullopt, u""},
      {u"12,34元", std::nullopt, u""},
      {u"1234,567元", std::nullopt, u""},
      {u",123元", std::nullopt, u""},
      {u"1,234,元", std::nullopt, u""},
      {u"1,,234元", std::nullopt, u""},
      {u"1.234,56元", std::nullopt, u""},
      // The bound: 15 digits as written, leading zeros and the 0 before a
      // leading point included
      {u"9,999,999,999,999.99元", "9999999999999.99", u"元"},
      {u"99,999,999,999,999.99元", std::nullopt, u""},
      {u".12345678901234元", "0.12345678901234", u"元"},
      {u".123456789012345元", std::nullopt, u""},  // "0.123456789012345" has 16
      {u"0000000000000001元", std::nullopt, u""},
      {std::u16string(100000, u'9') + u"元", std::nullopt, u""},
      {u"1." + std::u16string(100000, u'0'), std::nullopt, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value.substr(0, 40)));
    const auto balance = ReadBalance(c.value);
    ASSERT_EQ(balance.has_value(), c.amount.has_value());
    if (!balance) continue;
    EXPECT_EQ(balance->amount, *c.amount);
    EXPECT_EQ(balance->unit, c.unit);
  }
}

// The value after 卡有效截止's colon | "validUntil" (not a date: null).
TEST(CardValuesTest, DateOnlyWhenARealDay) {
  const struct {
    std::u16string value;
    std::optional<std::string> date;
  } cases[] = {
      {u"2030-12-31", "2030-12-31"},
      {u" 2030-12-31\t", "2030-12-31"},
      {u"2024-02-29", "2024-02-29"},  // leap years: by 4, by 400 but not by 100
      {u"2000-02-29", "2000-02-29"},
      {u"2100-02-29", std::nullopt},
      {u"2023-02-29", std::nullopt},
      {u"2030-04-31", std::nullopt},
      {u"2030-13-01", std::nullopt},
      {u"2030-00-10", std::nullopt},
      {u"2030-01-00", std::nullopt},
      {u"2030-01-32", std::nullopt},
      {u"0001-01-01", "0001-01-01"},
      {u"9999-12-31", "9999-12-31"},
      {u"0000-01-01", std::nullopt},
      {u"2030-1-31", std::nullopt},
      {u"2030/12/31", std::nullopt},
      {u"2030年12月31日", std::nullopt},
      {u"２０３０-１２-３１", std::nullopt},
      {u"2030-12-31（已过期）", std::nullopt},
      {u"2030-12-31 00:00", std::nullopt},
      {u"+030-12-31", std::nullopt},
      {u"-030-12-31", std::nullopt},
      {u"长期有效", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDate(c.value), c.date) << ToUtf8(c.value);
  }
}

// The typed members of a found card: the first line of each label counts,
// its label exactly; no such line, or no such value, gives null.
TEST(CardReportTest, JsonTypedValues) {
  const struct {
    std::u16string result;
    std::string members;  // the JSON after "fields":[...]
  } cases[] = {
      {u"卡号：1\r\n卡内余额：12.34元\r\n卡有效截止：2030-12-31",
       R"("balance":"12.34","unit":"元","validUntil":"2030-12-31")"},
      {u"卡内余额:.50\r\n卡有效截止: 2030-02-28",
       R"("balance":"0.50","unit":"","validUntil":"2030-02-28")"},
      {u"卡内余额：1 \"\x1b元", R"("balance":"1","unit":"\"\u001b元","validUntil":null)"},
      {u"卡内余额：暂无\r\n卡内余额：5.00元\r\n卡有效截止：长期\r\n卡有效截止：2030-01-01",
       R"("balance":null,"unit":null,"validUntil":null)"},
      {u"卡内余额 ：5.00元\r\n余额：5.00元\r\n有效截止：2030-01-01",
       R"("balance":null,"unit":null,"validUntil":null)"},
      {u"卡号：1", R"("balance":null,"unit":null,"validUntil":null)"},
      {u"", R"("balance":null,"unit":null,"validUntil":null)"},
  };
  for (const auto& c : cases) {
    CardReport report;
    report.card = "1";
    report.outcome = CardReport::Outcome::kFound;
    report.result = c.result;
    const std::string json = JsonLine(report);
    const std::size_t members = json.find("],\"balance\"");
    ASSERT_NE(members, std::string::npos) << json;
    EXPECT_EQ(json.substr(members + 2), c.members + "}\n") << ToUtf8(c.result);
  }
}

TEST(CardReportTest, JsonLineOfEachOutcome) {
  CardReport found;
  found.card = "1";
  found.outcome = CardReport::Outcome::kFound;
  found.result = u"卡号：1\r\nplain";
  EXPECT_EQ(JsonLine(found), R"({"card":"1","outcome":"found","lines":["卡号：1","plain"],)"
                             R"("fields":[{"label":"卡号","value":"1"},null],)"
                             R"("balance":null,"unit":null,"validUntil":null})"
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
