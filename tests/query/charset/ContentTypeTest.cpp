// The media type, the charset parameter and the charset a Content-Type implies.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "query/charset/ContentType.h"
#include "query/charset/PageCharset.h"

namespace lanxitong::charset {
namespace {

// Checks how a Content-Type value is read in three ways: split into media type, type, subtype and
// charset parameter; turned into the charset it names or, failing that, the one its type implies;
// and tested for whether a page of that type may declare a charset in its markup. The first two
// are parameterized tests over rows of a value and its expected results, and the third loops over
// accepted and refused media types. No row depends on another.
struct ContentTypeCase {
  std::string_view value;
  // Loses the white space around it but keeps its letter case: the row with " TEXT/HTML ;" expects
  // "TEXT/HTML".
  std::string_view mediaType;
  std::string_view type;
  // Empty when the value has no slash: "text" gives the type "text" and an empty subtype.
  std::string_view subtype;
  // Owns its text, since a quoted value loses its backslashes and then is no longer a run of bytes
  // in the header value. A charset parameter without "=" gives none, but "charset=" gives an empty
  // name.
  std::optional<std::string> charset;
};

class ParseContentTypeTest : public testing::TestWithParam<ContentTypeCase> {};

TEST_P(ParseContentTypeTest, SplitsMediaTypeAndCharset) {
  const ContentTypeCase& c = GetParam();
  const ContentType parsed = ParseContentType(c.value);
  EXPECT_EQ(parsed.mediaType, c.mediaType);
  EXPECT_EQ(parsed.type, c.type);
  EXPECT_EQ(parsed.subtype, c.subtype);
  EXPECT_EQ(parsed.charset, c.charset);
}

// A ";" separates parameters only outside double quotes: where x is "; charset=UTF-8" in quotes,
// that text belongs to x, and the GBK after it is found. Single quotes are ordinary characters and
// stay in the name. Without a closing double quote the value runs to the end.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseContentTypeTest,
    testing::Values(
        // value, media type, type, subtype, charset
        ContentTypeCase{"text/html", "text/html", "text", "html", std::nullopt},
        ContentTypeCase{"text/html; charset=GBK", "text/html", "text", "html", "GBK"},
        ContentTypeCase{"text/html;charset=gbk", "text/html", "text", "html", "gbk"},
        ContentTypeCase{" TEXT/HTML ; CharSet = \"GB2312\" ", "TEXT/HTML", "TEXT", "HTML",
                        "GB2312"},
        ContentTypeCase{"text/html; charset='GBK'", "text/html", "text", "html", "'GBK'"},
        // A quoted string keeps its ";" and loses its escapes.
        ContentTypeCase{R"(text/html; charset="a\"b;c"; x=y)", "text/html", "text", "html",
                        "a\"b;c"},
        ContentTypeCase{R"(text/html; x="; charset=UTF-8"; charset=GBK)", "text/html", "text",
                        "html", "GBK"},
        // The first charset parameter counts.
        ContentTypeCase{"text/html; charset=GBK; charset=UTF-8", "text/html", "text", "html",
                        "GBK"},
        ContentTypeCase{"text/html; charsets=GBK; xcharset=UTF-8", "text/html", "text", "html",
                        std::nullopt},
        ContentTypeCase{"text/html; charset", "text/html", "text", "html", std::nullopt},
        ContentTypeCase{"text/html; charset=", "text/html", "text", "html", ""},
        ContentTypeCase{"text/html; charset=\"GBK", "text/html", "text", "html", "GBK"},
        ContentTypeCase{"text/html;;; charset=Big5;", "text/html", "text", "html", "Big5"},
        ContentTypeCase{"text", "text", "text", "", std::nullopt},
        ContentTypeCase{"", "", "", "", std::nullopt},
        ContentTypeCase{"; charset=UTF-8", "", "", "", "UTF-8"}));

struct ImpliedCase {
  std::string_view contentType;
  std::optional<std::string> charset;
};

class ImpliedCharsetTest : public testing::TestWithParam<ImpliedCase> {};

TEST_P(ImpliedCharsetTest, ImpliesCharset) {
  // ImpliedCase has no PrintTo, so the message names the value that failed.
  EXPECT_EQ(ImpliedCharset(GetParam().contentType), GetParam().charset)
      << "Content-Type: " << GetParam().contentType;
}

// A charset parameter wins whatever the type. Without one, text/xml,
// text/xml-external-parsed-entity and a text subtype ending in "+xml" give us-ascii, the other
// text types give ISO-8859-1, and the rest give none. Names are matched whole: text/xmlx falls to
// ISO-8859-1, and texts/html to none.
INSTANTIATE_TEST_SUITE_P(
    Values, ImpliedCharsetTest,
    testing::Values(ImpliedCase{"text/html; charset=GBK", "GBK"},
                    ImpliedCase{"application/octet-stream; charset=UTF-8", "UTF-8"},
                    ImpliedCase{"text/html", "ISO-8859-1"}, ImpliedCase{"text/plain", "ISO-8859-1"},
                    ImpliedCase{"Text/Plain", "ISO-8859-1"}, ImpliedCase{"text/xml", "us-ascii"},
                    ImpliedCase{"TEXT/XML", "us-ascii"},
                    ImpliedCase{"text/xml-external-parsed-entity", "us-ascii"},
                    ImpliedCase{"text/svg+xml", "us-ascii"},
                    ImpliedCase{"text/xml; charset=UTF-8", "UTF-8"},
                    ImpliedCase{"text/xmlx", "ISO-8859-1"},
                    ImpliedCase{"application/foo+xml", std::nullopt},
                    ImpliedCase{"application/xml", std::nullopt},
                    ImpliedCase{"application/xhtml+xml", std::nullopt},
                    ImpliedCase{"application/octet-stream", std::nullopt},
                    ImpliedCase{"texts/html", std::nullopt}, ImpliedCase{"", std::nullopt}));

TEST(DeclaresCharsetInMarkupTest, OnlyHtmlAndXhtmlAreScanned) {
  // Each accepted type comes in two spellings, because letter case must not matter.
  for (const char* type : {"text/html", "TEXT/HTML", "text/html-sandboxed", "Text/HTML-Sandboxed",
                           "application/xhtml+xml", "APPLICATION/XHTML+XML"}) {
    EXPECT_TRUE(DeclaresCharsetInMarkup(type)) << type;
  }
  // Near misses show that the whole type is compared: one letter more in text/htmlx, two fewer in
  // text/html-sandbox, or a space after the slash is enough to refuse it.
  for (const char* type : {"text/plain", "text/xml", "application/xml", "text/htmlx",
                           "text/html-sandbox", "application/xhtml", "text", "", "text/ html"}) {
    EXPECT_FALSE(DeclaresCharsetInMarkup(type)) << type;
  }
}

}  // namespace
}  // namespace lanxitong::charset
