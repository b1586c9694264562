// FindText, CutText and ReplaceAllText: positions from 1, 0 for "not found",
// and the bounds of each argument.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "query/extract/TextOps.h"
#include "query/extract/TextOpsDetail.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

struct FindCase {
  std::u16string needle;
  std::u16string text;
  long long from;
  std::size_t expected;
};

TEST(FindText, AnswersPositionFromOneOrZero) {
  const FindCase cases[] = {
      // Nothing to find, or nowhere to look.
      {u""s, u"abc"s, 1, 0},
      {u"a"s, u""s, 1, 0},
      {u""s, u""s, 1, 0},
      {u"a"s, u"abc"s, 0, 0},
      {u"a"s, u"abc"s, -1, 0},
      {u"a"s, u"abc"s, LLONG_MIN, 0},
      // The first occurrence at `from` or later.
      {u"a"s, u"abca"s, 1, 1},
      {u"a"s, u"abca"s, 2, 4},
      {u"a"s, u"abca"s, 4, 4},
      {u"a"s, u"abca"s, 5, 0},
      {u"a"s, u"abca"s, LLONG_MAX, 0},
      // The whole needle must lie within the text.
      {u"bc"s, u"abc"s, 2, 2},
      {u"bc"s, u"abc"s, 3, 0},
      {u"abcd"s, u"abc"s, 1, 0},
      {u"cab"s, u"abcabc"s, 1, 3},
      // Exact code units: no case or width folding.
      {u"A"s, u"abc"s, 1, 0},
      {u"卡号\uFF1A"s, u"卡号:1"s, 1, 0},
      // Positions count code units: a character outside the BMP counts two,
      // and a lone half of a pair can be found.
      {u"x"s, u"\U0001F600x"s, 1, 3},
      {u"\xDE00"s, u"\U0001F600"s, 1, 2},
      // U+0000 is an ordinary character.
      {u"\0"s, u"a\0b"s, 1, 2},
      {u"b"s, u"a\0b"s, 1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(c.needle, c.text, c.from), c.expected)
        << "needle " << ::testing::PrintToString(c.needle) << " in "
        << ::testing::PrintToString(c.text) << " from " << c.from;
  }
}

// The search compares blocks of code units at a time; check it against a
// plain search at every alignment and near every end.
TEST(FindText, AgreesWithPlainSearchOnRandomTexts) {
  std::mt19937 random(20240611);
  const char16_t alphabet[] = {u'a', u'b', u'c', 0xD83D, 0xFFFF};
  for (int round = 0; round < 3000; ++round) {
    std::u16string text(random() % 70, u'a');
    for (auto& unit : text) unit = alphabet[random() % (round % 2 ? 2 : 5)];
    std::u16string needle(1 + random() % 6, u'a');
    for (auto& unit : needle) unit = alphabet[random() % (round % 2 ? 2 : 5)];
    const long long from = static_cast<long long>(random() % (text.size() + 3)) - 1;

    std::size_t expected = 0;
    for (long long p = from; p >= 1 && p + static_cast<long long>(needle.size()) - 1 <=
                                           static_cast<long long>(text.size());
         ++p) {
      if (text.compare(static_cast<std::size_t>(p - 1), needle.size(), needle) == 0) {
        expected = static_cast<std::size_t>(p);
        break;
      }
    }
    ASSERT_EQ(FindText(needle, text, from), expected)
        << ::testing::PrintToString(needle) << " in " << ::testing::PrintToString(text) << " from "
        << from;
  }
}

struct CutCase {
  long long start;
  long long count;
  std::u16string expected;
};

TEST(CutText, BoundsStartAndCount) {
  const std::u16string text = u"abcdef";
  const CutCase cases[] = {
      {1, 3, u"abc"},
      {4, 3, u"def"},
      // A start below 1 counts as 1; the count is not reduced by the shift.
      {0, 3, u"abc"},
      {-5, 3, u"abc"},
      {LLONG_MIN, 2, u"ab"},
      // A count past the end stops at the end.
      {4, 100, u"def"},
      {3, LLONG_MAX, u"cdef"},
      {0, LLONG_MAX, u"abcdef"},
      {6, 1, u"f"},
      // A start beyond the end, or a count of 0 or less: nothing.
      {7, 1, u""},
      {LLONG_MAX, 1, u""},
      {2, 0, u""},
      {2, -1, u""},
      {0, LLONG_MIN, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutText(text, c.start, c.count), c.expected)
        << "start " << c.start << " count " << c.count;
  }
  EXPECT_EQ(CutText(u"", 1, 1), u"");
  EXPECT_EQ(CutText(u"a\0b"s, 2, 2), u"\0b"s);
}

struct ReplaceCase {
  std::u16string text;
  std::u16string oldText;
  std::u16string newText;
  std::u16string expected;
};

TEST(ReplaceAllText, ReplacesLeftToRightWithoutSearchingReplacements) {
  const ReplaceCase cases[] = {
      // Nothing to do.
      {u""s, u"a"s, u"b"s, u""s},
      {u"abc"s, u""s, u"x"s, u"abc"s},
      {u"abc"s, u"x"s, u"y"s, u"abc"s},
      {u"ab"s, u"abc"s, u"x"s, u"ab"s},
      // Every occurrence, at the start, the end and side by side.
      {u"abab"s, u"ab"s, u""s, u""s},
      {u"xaxax"s, u"x"s, u"yy"s, u"yyayyayy"s},
      // Occurrences never overlap: the next search starts after the last one.
      {u"aaa"s, u"aa"s, u"b"s, u"ba"s},
      // The new text is never searched again, even when it holds the old one.
      {u"a"s, u"a"s, u"aa"s, u"aa"s},
      {u"卡内余额卡内余额"s, u"卡内余额"s, u"\r\n卡内余额"s, u"\r\n卡内余额\r\n卡内余额"s},
      // An occurrence that only comes together through a removal stays.
      {u"xxyy"s, u"xy"s, u""s, u"xy"s},
      // U+0000 is an ordinary character.
      {u"a\0b\0"s, u"\0"s, u"-"s, u"a-b-"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllText(c.text, c.oldText, c.newText), c.expected)
        << ::testing::PrintToString(c.oldText) << " -> " << ::testing::PrintToString(c.newText)
        << " in " << ::testing::PrintToString(c.text);
  }
}

// A long replacement for a short text in a huge text with few occurrences
// needs room for those occurrences only.
TEST(ReplaceAllText, SizesTheAnswerByTheOccurrences) {
  std::u16string text(std::size_t{1} << 24, u'.');
  text[7] = u'x';
  const std::u16string newText(4096, u'y');
  const std::u16string result = ReplaceAllText(text, u"x", newText);
  EXPECT_EQ(result.size(), text.size() - 1 + newText.size());
  EXPECT_EQ(result.substr(7, newText.size()), newText);
}

}  // namespace
}  // namespace lanxitong
