// StripTags: the tag rule, the U+FFFD replacement, U+0000, the end of the
// removal at an engine error, and every way of running the engine checked
// against the rule stated without it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "query/extract/TextOps.h"
#include "query/extract/TextOpsDetail.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

// The line-break characters after which "<" opens no tag.
const char16_t kLineBreaks[] = {0x000A, 0x000B, 0x000C, 0x000D, 0x0085, 0x2028, 0x2029};

bool IsLineBreak(char32_t c) {
  for (char16_t b : kLineBreaks) {
    if (c == b) return true;
  }
  return false;
}

// The tag rule stated without the engine: over code points (an unpaired
// surrogate taken as U+FFFD), a "<" at i opens a tag when a character that is
// no line break follows at i+1 and a ">" stands at i+2 or later; the tag runs
// through the first such ">" and the scan goes on after it. A "<" that opens
// no tag stays, and the scan goes on at i+1.
std::u16string ReferenceStripTags(std::u16string_view text) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      chars.push_back(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      chars.push_back(0xFFFD);
    } else {
      chars.push_back(u);
    }
  }
  std::u16string out;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i] == U'<' && i + 1 < chars.size() && !IsLineBreak(chars[i + 1])) {
      std::size_t close = i + 2;
      while (close < chars.size() && chars[close] != U'>') ++close;
      if (close < chars.size()) {
        i = close + 1;
        continue;
      }
    }
    const char32_t c = chars[i++];
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Every way of running the engine: JIT or interpreter, subject bounded at the
// last ">" or not.
std::vector<detail::TagEngineOptions> EngineVariants() {
  std::vector<detail::TagEngineOptions> variants;
  for (bool jit : {true, false}) {
    for (bool bound : {true, false}) {
      detail::TagEngineOptions options;
      options.jit = jit;
      options.boundSubject = bound;
      variants.push_back(options);
    }
  }
  return variants;
}

std::string Describe(const detail::TagEngineOptions& options) {
  return std::string(options.jit ? "jit" : "interpreter") +
         (options.boundSubject ? ", bounded" : ", whole subject");
}

struct StripCase {
  std::u16string text;
  std::u16string expected;
};

const StripCase kStripCases[] = {
    {u""s, u""s},
    {u"plain"s, u"plain"s},
    {u"a<b>c"s, u"ac"s},
    // A line break inside a tag is no obstacle.
    {u"a<b\r\nc>d"s, u"ad"s},
    {u"<a\u2028b>"s, u""s},
    {u"<\t>"s, u""s},
    // Nested and unclosed tags: a tag runs to the first ">".
    {u"a<b<i>x>e"s, u"ax>e"s},
    {u"x<y <b>z"s, u"xz"s},
    {u"x<y z"s, u"x<y z"s},
    {u"x<"s, u"x<"s},
    // The character after "<" may be ">" or "<"; a ">" must follow it.
    {u"a<>b<>>c"s, u"a>c"s},
    {u"<<>"s, u""s},
    {u"<>>"s, u""s},
    {u"a<>"s, u"a<>"s},
    {u"<>"s, u"<>"s},
    // After the last ">" nothing is removed.
    {u"<a<a<a"s, u"<a<a<a"s},
    {u"<b>x<a<a"s, u"x<a<a"s},
    {u"<a<a>"s, u""s},
    {u"x>y<a"s, u"x>y<a"s},
    // A surrogate pair is one character and stays whole; unpaired halves
    // become U+FFFD, also where nothing is removed.
    {u"<\U0001F600>"s, u""s},
    {u"<\U0001F600"s, u"<\U0001F600"s},
    {u"a\U0001F600<b>"s, u"a\U0001F600"s},
    {u"a\xD800"s
     u"b"s,
     u"a\uFFFDb"s},
    {u"\xDC00\xD800"s, u"\uFFFD\uFFFD"s},
    {u"<\xD800>x\xDFFF"s, u"x\uFFFD"s},
    {u"<b>\xD83D"s, u"\uFFFD"s},
    // U+0000 is an ordinary character, in a tag and out of it.
    {u"a\0<\0>b\0"s, u"a\0b\0"s},
    {u"\0<\0\0"s, u"\0<\0\0"s},
};

TEST(StripTags, RemovesEveryTagByTheRule) {
  for (const auto& c : kStripCases) {
    EXPECT_EQ(StripTags(c.text), c.expected) << ::testing::PrintToString(c.text);
  }
}

TEST(StripTags, LessThanBeforeLineBreakOpensNoTag) {
  for (char16_t lineBreak : kLineBreaks) {
    const std::u16string br(1, lineBreak);
    const std::u16string text = u"a<" + br + u"b>c<i>d";
    EXPECT_EQ(StripTags(text), u"a<" + br + u"b>cd")
        << "line break U+" << std::hex << static_cast<int>(lineBreak);
  }
  // CR LF after "<" is a line break too; the tag may start at the LF's "<".
  EXPECT_EQ(StripTags(u"<\r\n<x>"), u"<\r\n");
}

TEST(StripTags, EngineErrorEndsRemovalKeepingWhatWasDone) {
  const std::u16string text = u"a<b>c<d>e<f>g\xD800"s;
  const std::u16string afterRemovals[] = {
      u"a<b>c<d>e<f>g\uFFFD"s,
      u"ac<d>e<f>g\uFFFD"s,
      u"ace<f>g\uFFFD"s,
      u"aceg\uFFFD"s,
  };
  for (auto options : EngineVariants()) {
    for (std::size_t n = 0; n < std::size(afterRemovals); ++n) {
      options.failAfterRemovals = n;
      EXPECT_EQ(detail::StripTagsWith(text, options), afterRemovals[n])
          << Describe(options) << ", error after " << n << " removals";
    }
  }
}

TEST(StripTags, EveryEngineFollowsTheRuleOnTable) {
  for (const auto& options : EngineVariants()) {
    for (const auto& c : kStripCases) {
      ASSERT_EQ(ReferenceStripTags(c.text), c.expected) << ::testing::PrintToString(c.text);
      EXPECT_EQ(detail::StripTagsWith(c.text, options), c.expected)
          << Describe(options) << ": " << ::testing::PrintToString(c.text);
    }
  }
}

// Random texts over an alphabet rich in what the rule turns on: "<", ">",
// every line break, surrogates paired and unpaired, U+0000.
TEST(StripTags, EveryEngineFollowsTheRuleOnRandomTexts) {
  const std::u16string pieces[] = {
      u"<"s,      u"<"s,      u"<"s,          u"<"s,      u">"s,      u">"s,  u">"s,    u"a"s,
      u"b"s,      u" "s,      u"\n"s,         u"\r"s,     u"\v"s,     u"\f"s, u"\r\n"s, u"\u0085"s,
      u"\u2028"s, u"\u2029"s, u"\U0001F600"s, u"\xD83D"s, u"\xDE00"s, u"\0"s, u"卡"s,   u"\u00E9"s,
  };
  std::mt19937 random(7411);
  const auto variants = EngineVariants();
  for (int round = 0; round < 4000; ++round) {
    std::u16string text;
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const std::u16string expected = ReferenceStripTags(text);
    ASSERT_EQ(StripTags(text), expected) << ::testing::PrintToString(text);
    for (const auto& options : variants) {
      ASSERT_EQ(detail::StripTagsWith(text, options), expected)
          << Describe(options) << ": " << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace lanxitong
