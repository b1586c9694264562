// UTF-16 <-> UTF-8: exact forms, replacement of what cannot be converted, and
// the block-at-a-time paths against a plain per-character conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/Utf16Bytes.h"
#include "text/Utf8.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

// A surrogate counts as paired only when a high one stands directly before a low one. In D800 D800
// DC00 the first unit becomes EF BF BD, and the other two together give U+10000, F0 90 80 80.
TEST(Utf8, EncodesEachFormAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  // The s suffix keeps the length of a literal, so "a\0b" stays three characters instead of ending
  // at the NUL.
  const Case cases[] = {
      {u""s, ""s},
      {u"a\0b"s, "a\0b"s},
      {u"\u007F\u0080\u07FF\u0800\uFFFF"s, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"s},
      {u"卡\U0001F600\U0010FFFF"s, "\xE5\x8D\xA1\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"s},
      {u"\xD800"s, "\xEF\xBF\xBD"s},
      {u"\xDC00\xD800"s, "\xEF\xBF\xBD\xEF\xBF\xBD"s},
      {u"\xD800\xD800\xDC00"s, "\xEF\xBF\xBD\xF0\x90\x80\x80"s},
      {u"abcdefg\xD83D"s, "abcdefg\xEF\xBF\xBD"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.text), c.utf8) << ::testing::PrintToString(c.text);
  }
}

// One U+FFFD stands for the longest start of a sequence that could still have become valid, and
// decoding resumes at the next byte. F0 9F 98 is such a start and gives one. In E0 80 AF the 80
// may not follow E0, so each of the three bytes gives its own.
TEST(Utf8, DecodesAndReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string utf8;
    std::u16string text;
  };
  const Case cases[] = {
      {""s, u""s},
      {"a\0b"s, u"a\0b"s},
      {"\xE5\x8D\xA1\xF0\x9F\x98\x80"s, u"卡\U0001F600"s},
      // Stray continuation bytes and bytes that never occur.
      {"\x80\xBF"s, u"\uFFFD\uFFFD"s},
      {"\xC0\xAF\xC1\xBF\xF5\xFF"s, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"s},
      // Overlong forms, encoded surrogates, beyond U+10FFFF.
      {"\xE0\x80\xAF"s, u"\uFFFD\uFFFD\uFFFD"s},
      {"\xED\xA0\x80"s, u"\uFFFD\uFFFD\uFFFD"s},
      {"\xF0\x80\x80\x80"s, u"\uFFFD\uFFFD\uFFFD\uFFFD"s},
      {"\xF4\x90\x80\x80"s, u"\uFFFD\uFFFD\uFFFD\uFFFD"s},
      // Truncated sequences: one replacement for the valid start.
      {"\xE5\x8D"s
       "a"s,
       u"\uFFFDa"s},
      {"\xF0\x9F\x98"s, u"\uFFFD"s},
      {"\xC3"s, u"\uFFFD"s},
      {"0123456789abcdef\xC3"s, u"0123456789abcdef\uFFFD"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromUtf8(c.utf8), c.text) << ::testing::PrintToString(c.utf8);
  }
}

// Texts that mix runs of ASCII of every length with other characters, so that
// each block boundary falls inside and between multi-unit characters.
TEST(Utf8, BlockPathsAgreeWithPlainConversion) {
  // The two lone surrogates are separate pieces on purpose: drawn one after the other, D800 and
  // DFFF form a valid pair, while in other places they must be replaced.
  const std::u16string pieces[] = {
      u"a"s, u"abcdefghijklmnopq"s, u"\u00E9"s, u"卡"s, u"\U0001F600"s, u"\xD800"s, u"\xDFFF"s,
      u"\0"s};
  // A fixed seed gives the same texts in each run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    // This counts pieces, not code units: 29 pieces of the 17-letter run make 493 units.
    const std::size_t length = random() % 30;
    for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];

    // The expected bytes are built by calling ToUtf8 on one character at a time, so this test
    // relies on the short conversions checked in the tables above. The second string is the text
    // as it should come back, with U+FFFD in place of each unpaired surrogate.
    std::string expected;
    std::u16string roundTrip;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::u16string one(1, text[i]);
      const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Takes the low half along and moves past it; otherwise the next turn would see it as
        // unpaired.
        one += text[++i];
      } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
        one = u"\uFFFD";
      }
      expected += ToUtf8(one);
      roundTrip += one;
    }
    ASSERT_EQ(ToUtf8(text), expected) << ::testing::PrintToString(text);
    // Compared with roundTrip and not with text, because a replaced surrogate cannot be recovered
    // from the bytes.
    ASSERT_EQ(FromUtf8(expected), roundTrip) << ::testing::PrintToString(text);
  }
}

// The rows sit on the edges of the valid ranges: ED 9F BF is U+D7FF and EE 80 80 is U+E000, while
// ED A0 80 between them would be a surrogate. E0 9F BF and F0 8F BF BF are overlong, and F4 90 80
// 80 would be 0x110000.
TEST(Utf8, TellsWellFormedText) {
  struct Case {
    std::string utf8;
    bool wellFormed;
  } const cases[] = {
      {""s, true},
      {"a\0b"s, true},
      {"\xE5\x8D\xA1\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"s, true},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"s, true},
      {"\xC3"s, false},
      {"\xE5\x8D"s, false},
      {"\x80"s, false},
      {"\xC0\x80"s, false},
      {"\xE0\x9F\xBF"s, false},
      {"\xED\xA0\x80"s, false},
      {"\xF0\x8F\xBF\xBF"s, false},
      {"\xF4\x90\x80\x80"s, false},
      {"\xF5\x80\x80\x80"s, false},
      {"\xE5\x8D"s
       "a"s,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWellFormedUtf8(c.utf8), c.wellFormed) << ::testing::PrintToString(c.utf8);
  }

  // Well-formed exactly when decoding and encoding again gives the same bytes.
  std::mt19937 random(7);
  // Continuation bytes at the limits that E0, ED, F0 and F4 set for the byte after them (80, 8F,
  // 90, 9F, A0, BF), mixed with lead bytes and with bytes that are never valid, so short random
  // strings often land next to a limit.
  const char bytes[] = {'a',    '\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBF', '\xC2',
                        '\xDF', '\xE0', '\xED', '\xEF', '\xF0', '\xF4', '\xF5', '\xFF'};
  for (int i = 0; i < 20'000; ++i) {
    std::string utf8;
    for (auto n = random() % 6; n > 0; --n) utf8 += bytes[random() % sizeof bytes];
    ASSERT_EQ(IsWellFormedUtf8(utf8), ToUtf8(FromUtf8(utf8)) == utf8)
        << ::testing::PrintToString(utf8);
  }
}

TEST(Utf8, TellsUnpairedSurrogates) {
  EXPECT_TRUE(IsWellFormedUtf16(u""));
  EXPECT_TRUE(IsWellFormedUtf16(u"卡\U0001F600a"));
  EXPECT_FALSE(IsWellFormedUtf16(u"\xD83D"s));
  EXPECT_FALSE(IsWellFormedUtf16(u"\xDE00\xD83D"s));
  // The second D83D pairs with DE00, which leaves the first one alone.
  EXPECT_FALSE(IsWellFormedUtf16(u"a\xD83D\xD83D\xDE00"s));
  EXPECT_FALSE(IsWellFormedUtf16(u"\xD83D\xDE00\xDE00"s));
}

// 卡 is U+5361, so it is written 61 53 in little-endian order and 53 61 in big-endian order. Unit i
// starts at byte 2 * i.
TEST(Utf16Bytes, WritesAndReadsEachUnitInEitherOrder) {
  const std::u16string text = u"A卡\xD800"s;  // an unpaired surrogate goes through too
  std::string little, big;
  AppendUtf16Bytes(text, ByteOrder::kLittleEndian, little);
  AppendUtf16Bytes(text, ByteOrder::kBigEndian, big);
  EXPECT_EQ(little, "A\0\x61\x53\0\xD8"s);
  EXPECT_EQ(big, "\0A\x53\x61\xD8\0"s);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(ReadUtf16Unit(little.data() + 2 * i, ByteOrder::kLittleEndian), text[i]);
    EXPECT_EQ(ReadUtf16Unit(big.data() + 2 * i, ByteOrder::kBigEndian), text[i]);
  }
}

}  // namespace
}  // namespace lanxitong
