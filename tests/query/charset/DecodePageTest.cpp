// From the Content-Type and the bytes of a reply body to the page text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "query/charset/Charset.h"

namespace lanxitong {
namespace {

// Builds reply bodies as bytes and checks that DecodePage, given each body with its Content-Type,
// returns the expected text. Page wraps a head and a body in HTML as bytes. The expected side
// comes from PageText where a charset applies, from ByteForCharacter where bytes map one to one,
// or from a literal. The rows of the four tables all pass through the one assertion in Decodes;
// they cover which declaration wins, which media types are scanned, byte order marks and malformed
// input. A separate test checks that large bodies and expanding charsets lose nothing.
std::u16string ByteForCharacter(std::string_view bytes) {
  std::u16string text;
  // The cast to unsigned char comes first because char may be signed: 0xE8 would otherwise widen
  // to U+FFE8 instead of U+00E8.
  for (const char byte : bytes) text += char16_t(static_cast<unsigned char>(byte));
  return text;
}

// The result marker 返回首页 in GBK and in UTF-8.
const std::string kGbkMarker = "\xB7\xB5\xBB\xD8\xCA\xD7\xD2\xB3";
// Four characters take 8 bytes in GBK and 12 here, so a body decoded with the wrong one of the two
// charsets cannot match the expected text.
const std::string kUtf8Marker = "\xE8\xBF\x94\xE5\x9B\x9E\xE9\xA6\x96\xE9\xA1\xB5";

// The head argument lands between the HEAD tags, where a META can count as a declaration. The
// wrapper is plain ASCII, so it reads the same in GBK, UTF-8 and ISO-8859-1, and only the
// arguments tell the charsets apart.
std::string Page(std::string_view head, std::string_view bodyText) {
  return "<html><head>" + std::string(head) + "</head><body>" + std::string(bodyText) +
         "</body></html>";
}

// Must repeat the wrapper of Page tag for tag; a change to one without the other fails every row
// that pairs them.
std::u16string PageText(std::u16string_view head, std::u16string_view bodyText) {
  return u"<html><head>" + std::u16string(head) + u"</head><body>" + std::u16string(bodyText) +
         u"</body></html>";
}

struct PageCase {
  const char* what;
  // nullopt stands for a reply without the header and differs from an empty value; the MediaType
  // table has a row for each. The view owns nothing, so rows must point it at string literals or
  // other storage that outlives the tests.
  std::optional<std::string_view> contentType;
  // Owned, since Page returns a temporary. A row whose bytes include a zero must pass an explicit
  // length, because construction from a bare literal stops at the first NUL.
  std::string body;
  std::u16string text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PageCase. It makes a failing row show its description instead of a dump of the parameter.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.what; }

class DecodePageTest : public testing::TestWithParam<PageCase> {};

TEST_P(DecodePageTest, Decodes) {
  const PageCase& c = GetParam();
  EXPECT_EQ(DecodePage(c.contentType, c.body), c.text);
}

const std::string kHttpEquivGb2312 =
    R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)";
// Same attributes as above in the opposite order. The table expects this form to declare nothing,
// so under a text/html header without charset the 8 marker bytes become 8 characters, not 4.
const std::string kContentFirstGb2312 =
    R"(<meta content="text/html; charset=gb2312" http-equiv="Content-Type">)";

// The order of precedence is META charset, then META Content-Type, then the header. A META that
// wins replaces the header completely: with a header of GBK, a META of text/xml without charset
// turns B7 B5 into two U+FFFD, and application/x-foo turns them into U+00B7 U+00B5. Likewise the
// unknown name utf8 does not fall back to the header's GBK but gives byte for character. Metas
// inside a comment, TITLE or SCRIPT, or after a TITLE or BODY that precedes HEAD, leave the header
// in force.
INSTANTIATE_TEST_SUITE_P(
    DeclaredCharset, DecodePageTest,
    testing::Values(
        PageCase{"header charset=GBK", "text/html; charset=GBK", Page("", kGbkMarker),
                 PageText(u"", u"返回首页")},
        PageCase{
            "META HTTP-EQUIV then CONTENT gb2312", "text/html", Page(kHttpEquivGb2312, kGbkMarker),
            PageText(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
                     u"返回首页")},
        PageCase{"META CONTENT then HTTP-EQUIV declares nothing", "text/html",
                 Page(kContentFirstGb2312, kGbkMarker),
                 ByteForCharacter(Page(kContentFirstGb2312, kGbkMarker))},
        PageCase{"META charset=UTF-8 wins over the header's GBK", "text/html; charset=GBK",
                 Page("<meta charset=\"UTF-8\">", kUtf8Marker),
                 PageText(u"<meta charset=\"UTF-8\">", u"返回首页")},
        PageCase{"META charset wins over an earlier META Content-Type", "text/html",
                 Page(kHttpEquivGb2312 + "<meta charset=utf-8>", kUtf8Marker),
                 PageText(u"<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          u"charset=gb2312\"><meta charset=utf-8>",
                          u"返回首页")},
        PageCase{
            "META Content-Type wins over the header", "text/html; charset=UTF-8",
            Page(kHttpEquivGb2312, kGbkMarker),
            PageText(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
                     u"返回首页")},
        // Taking the header's place, a META Content-Type without charset
        // implies ISO-8859-1, or US-ASCII for XML.
        PageCase{
            "META Content-Type text/html without charset", "text/html; charset=GBK",
            Page("<meta http-equiv=Content-Type content=text/html>", kGbkMarker),
            ByteForCharacter(Page("<meta http-equiv=Content-Type content=text/html>", kGbkMarker))},
        PageCase{"META Content-Type text/xml without charset", "text/html; charset=GBK",
                 Page("<meta http-equiv=Content-Type content=text/xml>", "\xB7\xB5"),
                 PageText(u"<meta http-equiv=Content-Type content=text/xml>", u"\uFFFD\uFFFD")},
        PageCase{
            "META Content-Type of a type that implies none", "text/html; charset=GBK",
            Page("<meta http-equiv=Content-Type content=application/x-foo>", "\xB7\xB5"),
            PageText(u"<meta http-equiv=Content-Type content=application/x-foo>", u"\u00B7\u00B5")},
        PageCase{"META charset utf8 is not found", "text/html; charset=GBK",
                 Page("<meta charset=utf8>", kUtf8Marker),
                 ByteForCharacter(Page("<meta charset=utf8>", kUtf8Marker))},
        PageCase{"META charset in a comment", "text/html; charset=GBK",
                 Page("<!-- <meta charset=utf-8> -->", kGbkMarker),
                 PageText(u"<!-- <meta charset=utf-8> -->", u"返回首页")},
        PageCase{"META charset in the TITLE", "text/html; charset=GBK",
                 Page("<title><meta charset=utf-8></title>", kGbkMarker),
                 PageText(u"<title><meta charset=utf-8></title>", u"返回首页")},
        PageCase{"META charset in a SCRIPT", "text/html; charset=GBK",
                 Page("<script>'<meta charset=utf-8>'</script>", kGbkMarker),
                 PageText(u"<script>'<meta charset=utf-8>'</script>", u"返回首页")},
        PageCase{"TITLE before HEAD ends the scan", "text/html; charset=GBK",
                 "<html><title>t</title><head><meta charset=utf-8></head>" + kGbkMarker,
                 u"<html><title>t</title><head><meta charset=utf-8></head>返回首页"},
        PageCase{"BODY before HEAD ends the scan", "text/html; charset=GBK",
                 "<html><body><head><meta charset=utf-8></head>" + kGbkMarker,
                 u"<html><body><head><meta charset=utf-8></head>返回首页"}));

// The media type decides two things: whether the body is scanned for a META, and what applies when
// no charset is declared. The type is matched without regard to case. For text/html the fallback
// is strict ISO-8859-1, so 0x80 becomes U+0080 and not the euro sign of windows-1252. For text/xml
// it is US-ASCII, where 80 and E9 each become U+FFFD, while application/foo+xml keeps the same
// bytes as U+0080 and U+00E9.
INSTANTIATE_TEST_SUITE_P(
    MediaType, DecodePageTest,
    testing::Values(PageCase{"no Content-Type: no scan, byte for character", std::nullopt,
                             Page("<meta charset=UTF-8>", kUtf8Marker),
                             ByteForCharacter(Page("<meta charset=UTF-8>", kUtf8Marker))},
                    PageCase{"text/html-sandboxed is scanned", "Text/HTML-Sandboxed",
                             Page("<meta charset=UTF-8>", kUtf8Marker),
                             PageText(u"<meta charset=UTF-8>", u"返回首页")},
                    PageCase{"application/xhtml+xml is scanned", "application/xhtml+xml",
                             Page("<meta charset=UTF-8>", kUtf8Marker),
                             PageText(u"<meta charset=UTF-8>", u"返回首页")},
                    PageCase{"text/plain is not scanned", "text/plain; charset=GBK",
                             Page("<meta charset=UTF-8>", kGbkMarker),
                             PageText(u"<meta charset=UTF-8>", u"返回首页")},
                    PageCase{"application/xml is not scanned and implies nothing",
                             "application/xml", Page("<meta charset=UTF-8>", kUtf8Marker),
                             ByteForCharacter(Page("<meta charset=UTF-8>", kUtf8Marker))},
                    PageCase{"text/html without charset: ISO-8859-1", "text/html", "\x80\xE9\xFF",
                             u"\u0080\u00E9\u00FF"},
                    PageCase{"text/xml without charset: US-ASCII", "text/xml", "A\x80\xE9",
                             u"A\uFFFD\uFFFD"},
                    PageCase{"application/foo+xml implies nothing", "application/foo+xml",
                             "A\x80\xE9", u"A\u0080\u00E9"},
                    PageCase{"application/octet-stream implies nothing", "application/octet-stream",
                             "A\x80\xE9", u"A\u0080\u00E9"},
                    PageCase{"empty Content-Type", "", "A\x80", u"A\u0080"},
                    PageCase{"empty body", "text/html; charset=UTF-8", "", u""}));

// A mark is decoded like other text and stays in the result as U+FEFF; it neither selects nor
// overrides a charset. Read as GBK, EF BB BF 3C gives 锘 for EF BB, then U+FFFD for BF, because 3C
// is no trail byte, and the 3C survives as "<". The literals are split before "A" because a hex
// escape would otherwise take it as another digit, and the UTF-16 rows pass length 4 to keep their
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, DecodePageTest,
    testing::Values(PageCase{"UTF-8 keeps its mark", "text/html; charset=UTF-8",
                             "\xEF\xBB\xBF"
                             "A",
                             u"\uFEFFA"},
                    PageCase{"UTF-16 keeps its mark", "text/html; charset=UTF-16",
                             std::string("\xFF\xFE"
                                         "A\0",
                                         4),
                             u"\uFEFFA"},
                    PageCase{"UTF-16LE keeps its mark", "text/html; charset=UTF-16LE",
                             std::string("\xFF\xFE"
                                         "A\0",
                                         4),
                             u"\uFEFFA"},
                    PageCase{"UTF-16BE keeps its mark", "text/html; charset=UTF-16BE",
                             std::string("\xFE\xFF\0A", 4), u"\uFEFFA"},
                    PageCase{"a mark does not choose the charset", "text/html; charset=GBK",
                             "\xEF\xBB\xBF<p>", u"锘\uFFFD<p>"},
                    PageCase{"byte for character keeps the mark's bytes", std::nullopt,
                             "\xFF\xFE"
                             "A",
                             u"\u00FF\u00FEA"}));

// These rows fix how many U+FFFD a bad sequence gives and that the valid text after it survives. A
// truncated E8 BF gives one, but C0 AF gives two and the encoded surrogate ED A0 80 gives three.
// In GBK, B7 before a space gives one and the space stays. Without a mark, UTF-16 is read
// little-endian: 00 D8 41 00 00 DC becomes D800, "A", DC00, and each unpaired half is replaced.
INSTANTIATE_TEST_SUITE_P(
    MalformedBytes, DecodePageTest,
    testing::Values(
        PageCase{"UTF-8 truncated at the end", "text/html; charset=UTF-8", "A\xE8\xBF", u"A\uFFFD"},
        PageCase{"UTF-8 stray and overlong bytes", "text/html; charset=UTF-8",
                 "\x80"
                 "A\xC0\xAF"
                 "B\xED\xA0\x80",
                 u"\uFFFDA\uFFFD\uFFFDB\uFFFD\uFFFD\uFFFD"},
        PageCase{"GBK lead byte at the end", "text/html; charset=GBK", "A\xB7", u"A\uFFFD"},
        PageCase{"GBK lead byte before a space", "text/html; charset=GBK", "\xB7 A", u"\uFFFD A"},
        PageCase{"UTF-16LE odd byte at the end", "text/html; charset=UTF-16LE",
                 std::string("A\0B", 3), u"A\uFFFD"},
        PageCase{"UTF-16BE odd byte at the end", "text/html; charset=UTF-16BE",
                 std::string("\0A\0", 3), u"A\uFFFD"},
        PageCase{"UTF-16LE unpaired surrogates", "text/html; charset=UTF-16",
                 std::string("\x00\xD8"
                             "A\0\x00\xDC",
                             6),
                 u"\uFFFDA\uFFFD"},
        PageCase{"Big5 lead byte at the end", "text/html; charset=Big5", "A\xAA", u"A\uFFFD"},
        PageCase{"US-ASCII high bytes", "text/html; charset=US-ASCII",
                 "A\x80\xFF"
                 "B",
                 u"A\uFFFD\uFFFDB"}));

// Checks bodies far larger than those in the tables, where a decoder working in pieces or with a
// fixed buffer could drop or split characters.
TEST(DecodePageSizeTest, LargeBodiesDecodeWhole) {
  std::string body;
  for (int i = 0; i < (1 << 18); ++i) body += kGbkMarker;  // 2 MiB
  const std::u16string text = DecodePage("text/html; charset=GBK", body);
  // Each GBK character is two bytes and one code unit, so 2^21 bytes must give 2^20 units. The
  // assertion is fatal because the substr below would throw if fewer than 4 units came back.
  ASSERT_EQ(text.size(), body.size() / 2);
  EXPECT_EQ(text.substr(text.size() - 4), u"返回首页");

  // A charset that gives two code units for some single bytes still gets
  // them all (SCSU: a byte in a window of supplementary characters).
  const std::string scsu = std::string("\x0B\x00\x00", 3) + std::string(1 << 16, '\x80');
  // The first three bytes only set up the window and produce no text. They are passed with a
  // length because two of them are zero.
  const std::u16string wide = DecodePage("text/html; charset=SCSU", scsu);
  // Each of the 65536 bytes 0x80 becomes a surrogate pair, 131072 units from 65539 bytes, so room
  // for one unit per byte would not be enough.
  ASSERT_EQ(wide.size(), std::size_t(2) << 16);
}

}  // namespace
}  // namespace lanxitong
