// The line rule of a result text that the window and lanxitong-query share:
// text in, lines out, one row each.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "query/extract/ResultLines.h"

namespace lanxitong {
namespace {

using Lines = std::vector<std::u16string_view>;

// Checks how a result text is divided into lines, and that ResultLines, CountLineBreaks and
// FindLineBreak agree on what a break is. The lines are views compared by content, and a text
// containing NUL needs an explicit length.
struct LinesCase {
  const char* what;
  std::u16string_view text;
  Lines lines;
};

TEST(ResultLines, BreakAtCrLfLoneCrAndLoneLf) {
  const LinesCase cases[] = {
      {"empty: one empty line", u"", {u""}},
      {"no break", u"a", {u"a"}},
      {"CR LF", u"a\r\nb", {u"a", u"b"}},
      {"lone LF", u"a\nb", {u"a", u"b"}},
      {"lone CR", u"a\rb", {u"a", u"b"}},
      {"a break at the end: an empty last line", u"a\r\n", {u"a", u""}},
      {"a lone CR at the end", u"a\r", {u"a", u""}},
      {"a break alone", u"\r\n", {u"", u""}},
      {"LF CR: two breaks", u"a\n\rb", {u"a", u"", u"b"}},
      {"CR CR LF: two breaks", u"a\r\r\nb", {u"a", u"", u"b"}},
      {"CR LF LF", u"a\r\n\nb", {u"a", u"", u"b"}},
      {"mixed", u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
      {"no other line end: VT, FF, NEL, U+2028, U+2029",
       u"a\vb\fc\u0085d\u2028e\u2029f",
       {u"a\vb\fc\u0085d\u2028e\u2029f"}},
      {"a NUL is no break", std::u16string_view(u"a\0b", 3), {std::u16string_view(u"a\0b", 3)}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(ResultLines(c.text), c.lines) << c.what;
    // Breaks separate lines and do not end them, so there is always one line more than breaks:
    // "a\r\r\nb" has two breaks and three lines, and an empty text has none and one.
    EXPECT_EQ(CountLineBreaks(c.text) + 1, c.lines.size()) << c.what;
  }
}

TEST(ResultLines, FindLineBreakGivesItsLength) {
  EXPECT_EQ(FindLineBreak(u"ab\r\nc", 0).at, 2u);
  EXPECT_EQ(FindLineBreak(u"ab\r\nc", 0).length, 2u);
  EXPECT_EQ(FindLineBreak(u"ab\rc", 0).length, 1u);
  // Offsets count from 0. When no break is left, the answer is the text's size with length 0, so a
  // caller can tell the end from a real break by the length.
  EXPECT_EQ(FindLineBreak(u"ab\nc", 3).at, 4u);  // none at or after 3: the end
  EXPECT_EQ(FindLineBreak(u"ab\nc", 3).length, 0u);
  EXPECT_EQ(FindLineBreak(u"", 0).at, 0u);
}

}  // namespace
}  // namespace lanxitong
