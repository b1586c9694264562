// Legacy charsets through ICU: exact bytes both ways, U+FFFD for what cannot be
// decoded, refusal or substitution for what cannot be encoded, and a charset
// that serves call after call from a fresh state.
#include <gtest/gtest.h>

#include <string>

#include "text/LegacyCharset.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

LegacyCharset Open(const char* name) {
  std::optional<LegacyCharset> charset = LegacyCharset::Open(name);
  if (!charset) throw std::runtime_error(std::string("no converter ") + name);
  return std::move(*charset);
}

TEST(LegacyCharset, UnknownNameOpensNothing) {
  EXPECT_FALSE(LegacyCharset::Open("no-such-charset"));
  EXPECT_FALSE(LegacyCharset::Open(""));
}

TEST(LegacyCharset, DecodesAndReplacesWhatIsNotInTheCharset) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {"GBK", ""s, u""s},
      {"GBK",
       "\xBF\xA8\xBA\xC5\xA3\xBA"s
       "12"s,
       u"卡号：12"s},
      {"GBK", "a\0b"s, u"a\0b"s},
      {"GBK", "\x81 a"s, u"\uFFFD a"s},               // a lead byte with no trail byte
      {"GBK", "ab\xBF"s, u"ab\uFFFD"s},               // cut short at the end
      {"ISO-8859-3", "\xA4\xA5"s, u"\u00A4\uFFFD"s},  // unmapped: U+FFFD, not U+001A
      {"Big5", "\xA5\x64"s, u"卡"s},
      {"UTF-16LE", "A\0B"s, u"A\uFFFD"s},  // an odd byte at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(Open(c.charset).Decode(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

TEST(LegacyCharset, LargeTextDecodesWholeAcrossItsPieces) {
  // Double-byte characters behind an odd offset, so that pieces of the
  // conversion end inside characters.
  std::string bytes = "a";
  std::u16string text = u"a";
  for (int i = 0; i < 100'000; ++i) {
    bytes += "\xBF\xA8";
    text += u'卡';
  }
  EXPECT_EQ(Open("GBK").Decode(bytes), text);
}

TEST(LegacyCharset, EncodesOrRefusesWhatTheCharsetCannotHold) {
  LegacyCharset gbk = Open("GBK");
  EXPECT_EQ(gbk.Encode(u"卡号：12"),
            "\xBF\xA8\xBA\xC5\xA3\xBA"s
            "12"s);
  EXPECT_EQ(gbk.Encode(u""), "");
  EXPECT_EQ(gbk.Encode(u"a\U0001F600"), std::nullopt);  // no emoji in GBK
  EXPECT_EQ(gbk.Encode(u"a\xD800"s), std::nullopt);     // an unpaired surrogate
  EXPECT_EQ(gbk.Encode(u"卡"), "\xBF\xA8");             // a refusal leaves no state behind

  EXPECT_EQ(gbk.EncodeWithSubstitute(u"a\U0001F600卡", '?'), "a?\xBF\xA8");
  EXPECT_EQ(gbk.EncodeWithSubstitute(u"\xDC00"s, '?'), "?");
  EXPECT_EQ(gbk.Encode(u"a\U0001F600"), std::nullopt);  // substitution was for that call only
}

TEST(LegacyCharset, EachCallStartsFresh) {
  LegacyCharset gbk = Open("GBK");
  EXPECT_EQ(gbk.Decode("\xBF"), u"\uFFFD");
  EXPECT_EQ(gbk.Decode("\xA8"), u"\uFFFD");  // not the second half of 卡
  LegacyCharset hz = Open("HZ");
  EXPECT_EQ(hz.Decode("~{?(~}"), u"卡");
  EXPECT_EQ(hz.Decode("?("), u"?(");  // the shift into GB2312 ended with the last call
}

}  // namespace
}  // namespace lanxitong
