// The ASCII helpers: they fold A-Z only, whatever the byte or code unit, and
// trim exactly the characters they name.
#include <gtest/gtest.h>

#include <string_view>

#include "text/AsciiText.h"

namespace lanxitong {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } const cases[] = {
      {"Content-Type", "content-type", true},
      {"GBK", "gbk", true},
      {"", "", true},
      {"a", "", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by 0x20 too
      {"@", "`", false},
      {"\xC9", "\xE9", false},  // Latin-1 É and é: not ASCII
      {"utf8", "utf-8", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(EqualsIgnoreCase(std::u16string_view(u"澜溪Key"), u"澜溪KEY"));
  EXPECT_FALSE(EqualsIgnoreCase(std::u16string_view(u"\u0130"), u"i"));  // İ is no ASCII letter
  EXPECT_FALSE(EqualsIgnoreCase(std::u16string_view(u"\uFF21"), u"\uFF41"));  // full-width Ａ ａ
}

TEST(AsciiText, FindsPrefixSuffixAndWordWithoutCase) {
  EXPECT_TRUE(StartsWithIgnoreCase("Multipart/Mixed", "multipart/"));
  EXPECT_FALSE(StartsWithIgnoreCase("multi", "multipart/"));
  EXPECT_TRUE(EndsWithIgnoreCase("application/ATOM+XML", "+xml"));
  EXPECT_FALSE(EndsWithIgnoreCase("xml", "+xml"));
  EXPECT_TRUE(ContainsIgnoreCase("gzip, CHUNKED", "chunked"));
  EXPECT_TRUE(ContainsIgnoreCase("chunked", "chunked"));
  EXPECT_FALSE(ContainsIgnoreCase("chunke", "chunked"));
  EXPECT_FALSE(ContainsIgnoreCase("ch unked", "chunked"));
}

TEST(AsciiText, TrimsBlanksOrHtmlSpaceAndNothingElse) {
  EXPECT_EQ(TrimBlanks(" \t text \t "), "text");
  EXPECT_EQ(TrimBlanks("\r\ntext\f"), "\r\ntext\f");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(std::u16string_view(u"\t键 名 ")), u"键 名");
  EXPECT_EQ(TrimBlanks(std::u16string_view(u"\u3000键\u00A0")), u"\u3000键\u00A0");
  EXPECT_EQ(TrimHtmlSpace("\r\n\f\t content-type \v"), "content-type \v");
}

TEST(AsciiText, ReadsDigits) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xB0'}) {
    EXPECT_EQ(HexDigitValue(c), -1) << c;
  }
  EXPECT_TRUE(IsAsciiDigit('7'));
  EXPECT_FALSE(IsAsciiDigit('a'));
  EXPECT_FALSE(IsAsciiDigit('\xB2'));  // superscript two in Latin-1
}

}  // namespace
}  // namespace lanxitong
