// The charset names that are found, and how each decodes.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "query/charset/Charset.h"
#include "query/charset/CharsetNames.h"

namespace lanxitong::charset {
namespace {

// 返回首页 in GBK, and 返回首頁 in Big5.
constexpr std::string_view kGbkMarker = "\xB7\xB5\xBB\xD8\xCA\xD7\xD2\xB3";
constexpr std::string_view kBig5Marker = "\xAA\xF0\xA6\x5E\xAD\xBA\xAD\xB6";

struct NameCase {
  std::string_view name;
  std::string_view bytes;
  std::u16string_view text;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "charset «" << c.name << "»"; }

class CharsetNameTest : public testing::TestWithParam<NameCase> {};

// The name comes as the charset parameter of a type that is not scanned.
TEST_P(CharsetNameTest, DecodesAsNamed) {
  const NameCase& c = GetParam();
  const std::string contentType = "text/plain; charset=\"" + std::string(c.name) + "\"";
  EXPECT_EQ(DecodePage(contentType, c.bytes), c.text);
}

// 0x80 tells CP936 (U+20AC) from EUC-CN (U+0080) and GB18030 (malformed);
// "\x81\x30\x81\x30" is U+0080 in GB18030 only.
constexpr std::string_view kGbkProbe = "\xB7\xB5\xBB\xD8\xCA\xD7\xD2\xB3\x80";
constexpr std::u16string_view kAsCp936 = u"返回首页\u20AC";

INSTANTIATE_TEST_SUITE_P(
    ChineseNames, CharsetNameTest,
    testing::Values(
        NameCase{"GB2312", kGbkProbe, kAsCp936}, NameCase{"gb2312", kGbkProbe, kAsCp936},
        NameCase{"csGB2312", kGbkProbe, kAsCp936}, NameCase{"GB_2312-80", kGbkProbe, kAsCp936},
        NameCase{"iso-ir-58", kGbkProbe, kAsCp936}, NameCase{"chinese", kGbkProbe, kAsCp936},
        NameCase{"csISO58GB231280", kGbkProbe, kAsCp936}, NameCase{"GBK", kGbkProbe, kAsCp936},
        NameCase{"gbk", kGbkProbe, kAsCp936}, NameCase{"CP936", kGbkProbe, kAsCp936},
        NameCase{"MS936", kGbkProbe, kAsCp936}, NameCase{"windows-936", kGbkProbe, kAsCp936},
        NameCase{"GB18030", "\xB7\xB5\x81\x30\x81\x30\x80", u"返\u0080\uFFFD"},
        NameCase{"EUC-CN", kGbkProbe, u"返回首页\u0080"},
        NameCase{"HZ-GB-2312", "A~{75;XJWR3~}B", u"A返回首页B"},
        NameCase{"Big5", kBig5Marker, u"返回首頁"}, NameCase{"csBig5", kBig5Marker, u"返回首頁"},
        NameCase{"BIG5", "\xF9\xFE", u"\u2593"}));

INSTANTIATE_TEST_SUITE_P(
    UnicodeNames, CharsetNameTest,
    testing::Values(NameCase{"UTF-8", "\xE8\xBF\x94\xE5\x9B\x9E\xC3\xA9", u"返回é"},
                    NameCase{"utf-8", "\xE8\xBF\x94", u"返"},
                    NameCase{"UTF-16", std::string_view("A\0\xD4\x8F", 4), u"A返"},
                    NameCase{"UTF-16LE", std::string_view("A\0\xD4\x8F", 4), u"A返"},
                    NameCase{"UTF-16BE", std::string_view("\0A\x8F\xD4", 4), u"A返"},
                    NameCase{"unicodeFFFE", std::string_view("\0A\x8F\xD4", 4), u"A返"},
                    NameCase{"UNICODEFFFE", std::string_view("\0A\x8F\xD4", 4), u"A返"},
                    // A surrogate pair, and the "UTF-16" of Windows: little-endian even
                    // after a big-endian byte-order mark.
                    NameCase{"UTF-16LE", std::string_view("\x3D\xD8\x00\xDE", 4), u"\U0001F600"},
                    NameCase{"UTF-16", std::string_view("\xFE\xFF\0A", 4), u"\uFFFE\u4100"}));

INSTANTIATE_TEST_SUITE_P(
    LatinAndAsciiNames, CharsetNameTest,
    testing::Values(NameCase{"ISO-8859-1", "A\x80\xE9\xFF", u"A\u0080\u00E9\u00FF"},
                    NameCase{"ISO_8859-1", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"latin1", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"LATIN1", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"l1", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"IBM819", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"CP819", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"csISOLatin1", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"iso-ir-100", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"ISO_8859-1:1987", "\x80\xE9", u"\u0080\u00E9"},
                    NameCase{"US-ASCII", "A\x80\xE9\xFF~", u"A\uFFFD\uFFFD\uFFFD~"},
                    NameCase{"ASCII", "A\x80", u"A\uFFFD"},
                    NameCase{"us-ascii", "A\x80", u"A\uFFFD"},
                    NameCase{"iso-ir-6", "A\x80", u"A\uFFFD"},
                    NameCase{"ANSI_X3.4-1968", "A\x80", u"A\uFFFD"},
                    NameCase{"ANSI_X3.4-1986", "A\x80", u"A\uFFFD"},
                    NameCase{"ISO_646.irv:1991", "A\x80", u"A\uFFFD"},
                    NameCase{"ISO646-US", "A\x80", u"A\uFFFD"}, NameCase{"us", "A\x80", u"A\uFFFD"},
                    NameCase{"IBM367", "A\x80", u"A\uFFFD"}, NameCase{"cp367", "A\x80", u"A\uFFFD"},
                    NameCase{"csASCII", "A\x80", u"A\uFFFD"}));

// One byte that each code page reads its own way.
INSTANTIATE_TEST_SUITE_P(
    WindowsCodePages, CharsetNameTest,
    testing::Values(NameCase{"windows-1250", "A\xA5", u"AĄ"},
                    NameCase{"windows-1251", "\xC6", u"Ж"}, NameCase{"windows-1252", "\x80", u"€"},
                    NameCase{"windows-1253", "\xD9", u"Ω"}, NameCase{"windows-1254", "\xF0", u"ğ"},
                    NameCase{"windows-1255", "\xE0", u"א"}, NameCase{"windows-1256", "\xDA", u"ع"},
                    NameCase{"windows-1257", "\xE0", u"ą"}, NameCase{"windows-1258", "\xF5", u"ơ"},
                    NameCase{"WINDOWS-1251", "\xC6", u"Ж"}, NameCase{"cp1251", "\xC6", u"Ж"},
                    NameCase{"cp1252", "\x80", u"€"}));

// Names of the registry and of Windows beyond those a Chinese page declares.
INSTANTIATE_TEST_SUITE_P(
    OtherNames, CharsetNameTest,
    testing::Values(NameCase{"Shift_JIS", "\x88\x9F", u"亜"}, NameCase{"x-sjis", "\x88\x9F", u"亜"},
                    NameCase{"EUC-KR", "\xB0\xA1", u"가"},
                    // Where the two lists disagree, the Windows code page wins.
                    NameCase{"KS_C_5601-1987", "\xB0\xA1", u"가"},
                    NameCase{"TIS-620", "\x80\xA1", u"€ก"}, NameCase{"KOI8-R", "\xC1", u"а"},
                    NameCase{"ISO-8859-2", "\xA1", u"Ą"},
                    NameCase{"windows-1200", std::string_view("A\0", 2), u"A"},
                    NameCase{"cp1200", std::string_view("A\0", 2), u"A"},
                    NameCase{"UTF-32", std::string_view("\xFF\xFE\0\0A\0\0\0", 8), u"\uFEFFA"},
                    NameCase{"UTF-32BE", std::string_view("\0\0\0A", 4), u"A"},
                    NameCase{"ISO-10646-UCS-2", std::string_view("A\0", 2), u"A"},
                    NameCase{"windows-65001", "\xC3\xA9", u"é"},
                    NameCase{"cp54936", "\x81\x30\x81\x30", u"\u0080"},
                    NameCase{"ISO-2022-JP", "\x1B$B\x30\x21\x1B(BA", u"亜A"}));

// Found in any letter case, but otherwise exactly.
INSTANTIATE_TEST_SUITE_P(
    UnknownNames, CharsetNameTest,
    testing::Values(
        NameCase{"utf8", "\xC3\xA9", u"\u00C3\u00A9"},
        NameCase{"UTF_8", "\xC3\xA9", u"\u00C3\u00A9"},
        NameCase{"UTF-8 ", "\xC3\xA9", u"\u00C3\u00A9"},
        NameCase{" UTF-8", "\xC3\xA9", u"\u00C3\u00A9"},
        NameCase{"u-t-f-8", "\xC3\xA9", u"\u00C3\u00A9"},
        NameCase{"gb-2312", kGbkMarker, u"\u00B7\u00B5\u00BB\u00D8\u00CA\u00D7\u00D2\u00B3"},
        NameCase{"gb_2312", "\xB7\xB5", u"\u00B7\u00B5"},
        NameCase{"x-gbk", "\xB7\xB5", u"\u00B7\u00B5"},
        NameCase{"big-5", "\xAA\xF0", u"\u00AA\u00F0"},
        NameCase{"utf16", std::string_view("A\0", 2), std::u16string_view(u"A\0", 2)},
        NameCase{"latin-1", "\x80", u"\u0080"}, NameCase{"ascii ", "\x80", u"\u0080"},
        NameCase{"windows1252", "\x80", u"\u0080"}, NameCase{"windows-1252x", "\x80", u"\u0080"},
        NameCase{"cp-1252", "\x80", u"\u0080"}, NameCase{"ibm-5348_P100-1997", "\x80", u"\u0080"},
        NameCase{"", "\x80", u"\u0080"}));

TEST(CharsetNamesTest, NulAndLongNamesAreNotFound) {
  EXPECT_FALSE(LookUpCharset(std::string_view("GBK\0", 4)));
  EXPECT_FALSE(LookUpCharset(std::string(1 << 20, 'a')));
  EXPECT_FALSE(LookUpCharset("UTF-8" + std::string(1 << 20, ' ')));
  EXPECT_TRUE(LookUpCharset("UTF-8"));
}

TEST(CharsetNamesTest, EveryNameIsFoundInAnyLetterCase) {
  for (const KnownCharsetName& known : KnownCharsetNames()) {
    std::string upper = known.name;
    std::string lower = known.name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    EXPECT_EQ(LookUpCharset(known.name), known.decoding) << known.name;
    EXPECT_EQ(LookUpCharset(upper), known.decoding) << upper;
    EXPECT_EQ(LookUpCharset(lower), known.decoding) << lower;
  }
}

// Every converter that a name leads to exists, and none of them removes a
// byte-order mark: a converter that can write U+FEFF reads it back.
TEST(CharsetNamesTest, EveryConverterOpensAndKeepsAByteOrderMark) {
  using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;
  for (const KnownCharsetName& known : KnownCharsetNames()) {
    if (known.decoding.decoding != Decoding::kConverter) continue;
    UErrorCode error = U_ZERO_ERROR;
    const Converter converter(ucnv_open(known.decoding.converter, &error), &ucnv_close);
    ASSERT_TRUE(U_SUCCESS(error)) << known.name << " -> " << known.decoding.converter;

    // ICU's "UTF-16" and "UTF-32" read a leading mark to choose the byte
    // order and drop it; their writers put one in first, so the round trip
    // below would not show it.
    EXPECT_NE(ucnv_getType(converter.get()), UCNV_UTF16) << known.name;
    EXPECT_NE(ucnv_getType(converter.get()), UCNV_UTF32) << known.name;

    // Some converters skip U+FEFF silently rather than call a callback, so
    // the mark was written only when it made the bytes longer.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);
    const char16_t markAndA[] = u"\uFEFFA";
    char bytes[64];
    const int32_t lengthOfA =
        ucnv_fromUChars(converter.get(), bytes, sizeof bytes, markAndA + 1, 1, &error);
    ASSERT_TRUE(U_SUCCESS(error)) << known.name;
    const int32_t length =
        ucnv_fromUChars(converter.get(), bytes, sizeof bytes, markAndA, 2, &error);
    if (U_FAILURE(error) || length == lengthOfA) continue;  // this charset cannot write the mark
    const std::u16string text = DecodePage("text/plain; charset=" + known.name,
                                           std::string_view(bytes, std::size_t(length)));
    EXPECT_EQ(text.substr(0, 1), u"\uFEFF") << known.name;
  }
}

// Windows names each code page both "windows-NNN" and "cpNNN".
TEST(CharsetNamesTest, CpNamesFollowTheirWindowsNames) {
  for (const KnownCharsetName& known : KnownCharsetNames()) {
    if (known.source != NameSource::kWindowsCpNN) continue;
    ASSERT_TRUE(known.name.starts_with("cp")) << known.name;
    EXPECT_EQ(LookUpCharset("windows-" + known.name.substr(2)), known.decoding) << known.name;
  }
}

}  // namespace
}  // namespace lanxitong::charset
