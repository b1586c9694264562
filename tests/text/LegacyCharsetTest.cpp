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

// GB18030 reads the same with every ICU (ICU 72 and 76 differ on exactly
// these bytes): a lone 0x80 is malformed, wherever it stands; the 2022
// edition's characters, not private-use ones, for the codes it changed.
TEST(LegacyCharset, Gb18030ReadsTheSameWithEveryIcu) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {"\x80"s, u"\uFFFD"s},
      {"a\x80z"s, u"a\uFFFDz"s},
      {"\x80\x80"s, u"\uFFFD\uFFFD"s},
      {"\x80\xB7\xB5"s, u"\uFFFD返"s},       // before a two-byte character
      {"\xB7\xB5\x80"s, u"返\uFFFD"s},       // after one
      {"\x81\x30\x80"s, u"\uFFFD0\uFFFD"s},  // after a four-byte prefix cut short
      {"\xFF\x80"s, u"\uFFFD\uFFFD"s},       // after a byte that begins nothing
      {"\x81\x80"s, u"\u4E90"s},             // 0x80 as a second byte is no lone 0x80
      {"\xA2\xE3"s, u"€"s},                  // the euro sign's own code
      {"\x81\x30\x81\x30"s, u"\u0080"s},
      {"\xA3\xA0"s, u"\u3000"s},
      {"\xA6\xD9\xA6\xDA\xA6\xDB\xA6\xDC\xA6\xDD\xA6\xDE\xA6\xDF\xA6\xEC\xA6\xED\xA6\xF3"s,
       u"\uFE10\uFE12\uFE11\uFE13\uFE14\uFE15\uFE16\uFE17\uFE18\uFE19"s},
      {"\xFE\x59\xFE\x61\xFE\x66\xFE\x67\xFE\x6D\xFE\x7E\xFE\x90\xFE\xA0"s,
       u"\u9FB4\u9FB5\u9FB6\u9FB7\u9FB8\u9FB9\u9FBA\u9FBB"s},
      {"\x84\x31\x82\x36"s, u"\uFE10"s},  // the same character by its four-byte code
      {"\x95\x32\x82\x36"s, u"\U00020000"s},
  };
  LegacyCharset gb18030 = Open("GB18030");
  for (const auto& c : cases) {
    EXPECT_EQ(gb18030.Decode(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

// The rule holds where the conversion's pieces meet: a lone 0x80 on either
// side of a seam, and characters of two and four bytes cut by one.
TEST(LegacyCharset, Gb18030LargeTextReadsTheSameAcrossItsPieces) {
  std::string bytes;
  std::u16string text;
  for (int i = 0; i < 20'000; ++i) {
    bytes +=
        "\x80\xB7\xB5\x84\x31\x82\x36"
        "a";
    text += u"\uFFFD返\uFE10a";
  }
  LegacyCharset gb18030 = Open("GB18030");
  for (const std::string& prefix : {""s, "b"s, "bc"s, "bcd"s}) {
    EXPECT_EQ(gb18030.Decode(prefix + bytes), std::u16string(prefix.begin(), prefix.end()) + text)
        << prefix.size();
  }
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
