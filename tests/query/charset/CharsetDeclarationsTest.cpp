// The scan of a page for its META charset declarations.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query/charset/CharsetDeclarations.h"

namespace lanxitong::charset {
namespace {

// Checks the two results of scanning a page body: the value of a META charset attribute and the
// CONTENT value of a META Content-Type. The first half is a table: each row holds a body and both
// expected results, one parameterized test scans the row's body, and three suites supply rows on
// attributes, on tag order and on text to pass over. The second half scans very large and
// pseudo-random bodies, where only completion, one length and the bounds of the results are
// checked. The results are views, so a body must outlive what was found in it.
struct ScanCase {
  std::string_view body;
  // An empty optional and an empty string are different results: a META tag without attributes
  // gives none, while one with a bare charset attribute, or with nothing after the "=", gives "".
  std::optional<std::string_view> metaCharset;
  // The whole CONTENT value, not the charset name within it: a row whose CONTENT is "text/html;
  // charset=gb2312" expects that full text.
  std::optional<std::string_view> metaContentType;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ScanCase. Without it a failed row would be shown as the raw bytes of the struct instead of the
// page text.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << "body «" << c.body << "»"; }

class ScanCharsetDeclarationsTest : public testing::TestWithParam<ScanCase> {};

// Both results are checked for each row, so a row about one kind of declaration also proves that
// the other kind was not reported.
TEST_P(ScanCharsetDeclarationsTest, FindsDeclarations) {
  const ScanCase& c = GetParam();
  const CharsetDeclarations found = ScanCharsetDeclarations(c.body);
  EXPECT_EQ(found.metaCharset, c.metaCharset);
  EXPECT_EQ(found.metaContentType, c.metaContentType);
}

// Converts to an empty optional in either expected column, and so never equals a value that was
// found, not even an empty one.
constexpr std::nullopt_t none = std::nullopt;

// body, META charset, META Content-Type
INSTANTIATE_TEST_SUITE_P(
    MetaAttributes, ScanCharsetDeclarationsTest,
    testing::Values(
        ScanCase{R"(<html><head><meta charset="UTF-8"></head></html>)", "UTF-8", none},
        ScanCase{R"(<html><head><meta charset='gbk'>)", "gbk", none},
        ScanCase{R"(<html><head><meta charset=gbk>)", "gbk", none},
        ScanCase{R"(<html><head><meta charset=gbk id=x>)", "gbk", none},
        ScanCase{R"(<HTML><HEAD><META CHARSET="Big5">)", "Big5", none},
        ScanCase{R"(<Html><hEaD><mEtA cHaRsEt="Big5">)", "Big5", none},
        ScanCase{R"(<html><head><meta charset = "a" >)", "a", none},
        ScanCase{R"(<html><head><meta charset=" a ">)", " a ", none},
        // A bare value runs to white space or ">", a "/" included.
        ScanCase{R"(<html><head><meta charset=utf-8/>)", "utf-8/", none},
        ScanCase{R"(<html><head><meta charset="utf-8"/>)", "utf-8", none},
        ScanCase{R"(<html><head><meta/charset=a>)", "a", none},
        ScanCase{"<html>\n<head>\n<meta\tcharset\n=\r\n'a'\f>", "a", none},
        ScanCase{R"(<html><head><meta charset>)", "", none},
        ScanCase{R"(<html><head><meta charset=>)", "", none},
        ScanCase{R"(<html><head><meta charset="">)", "", none},
        // A later META charset replaces an earlier one.
        ScanCase{R"(<html><head><meta charset=a><meta charset=b></head>)", "b", none},
        ScanCase{R"(<html><head><meta charset=a><meta name=x charset=b>)", "a", none},
        // HTTP-EQUIV, then the value of a later CONTENT.
        ScanCase{
            R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312">)",
            none, "text/html; charset=gb2312"},
        ScanCase{
            R"(<html><head><META HTTP-EQUIV="CONTENT-TYPE" CONTENT="text/html; charset=gb2312">)",
            none, "text/html; charset=gb2312"},
        ScanCase{R"(<html><head><meta http-equiv=content-type content=text/html;charset=gbk>)",
                 none, "text/html;charset=gbk"},
        ScanCase{R"(<html><head><meta http-equiv=" Content-Type " name=x content='a/b'>)", none,
                 "a/b"},
        ScanCase{R"(<html><head><meta http-equiv="Content-Type" content="a/b" content="c/d">)",
                 none, "a/b"},
        ScanCase{R"(<html><head><meta http-equiv="Content-Type" content>)", none, ""},
        // The other attribute order declares nothing.
        ScanCase{
            R"(<html><head><meta content="text/html; charset=gb2312" http-equiv="Content-Type">)",
            none, none},
        ScanCase{R"(<html><head><meta name="viewport" charset="a">)", none, none},
        ScanCase{R"(<html><head><meta http-equiv="refresh" content="5; url=/">)", none, none},
        ScanCase{R"(<html><head><meta http-equiv="Content-Type">)", none, none},
        ScanCase{R"(<html><head><meta http-equiv="Content-Typ" content="a/b">)", none, none},
        // The first META Content-Type counts, not the last.
        ScanCase{
            R"(<html><head><meta http-equiv="Content-Type"><meta http-equiv="content-type" content="a/b"><meta http-equiv="Content-Type" content="c/d">)",
            none, "a/b"},
        // Both kinds of declaration in one page.
        ScanCase{
            R"(<html><head><meta charset=a http-equiv=Content-Type content="c/d"><meta http-equiv=Content-Type content="e/f">)",
            "a", "e/f"},
        ScanCase{R"(<html><head><meta>)", none, none},
        ScanCase{R"(<html><head><meta =charset=a>)", none, none}));

// The rows follow three stages: an HTML start tag must come first, then a HEAD start tag, and only
// then does a META count. The scan does not go back: in the row with META, HTML and HEAD in that
// order, the META is passed over and both results stay none.
INSTANTIATE_TEST_SUITE_P(
    HtmlThenHead, ScanCharsetDeclarationsTest,
    testing::Values(
        ScanCase{"", none, none}, ScanCase{R"(<meta charset=a>)", none, none},
        // No HTML start tag: nothing counts.
        ScanCase{R"(<head><meta charset=a></head>)", none, none},
        ScanCase{R"(<meta charset=a><html><head>)", none, none},
        ScanCase{R"(<html><meta charset=a><head>)", none, none},
        ScanCase{R"(<!DOCTYPE html><html lang="zh"><head><meta charset=a>)", "a", none},
        ScanCase{R"(<?xml version="1.0"?><html xmlns="x"><head profile="p"><meta charset=a>)", "a",
                 none},
        // Stray text and markup before and between the two tags.
        ScanCase{R"(x < y <p>text</p> <html> <p> <br/> <head> <meta charset=a>)", "a", none},
        // A TITLE or BODY start tag between HTML and HEAD ends the scan.
        ScanCase{R"(<html><title>t</title><head><meta charset=a>)", none, none},
        ScanCase{R"(<html><TITLE><head><meta charset=a>)", none, none},
        ScanCase{R"(<html><body><head><meta charset=a>)", none, none},
        ScanCase{R"(<html><Body class=x><head><meta charset=a>)", none, none},
        // Their end tags, and those tags before HTML, do not.
        ScanCase{R"(<html></title></body><head><meta charset=a>)", "a", none},
        ScanCase{R"(<body><title>x</title><html><head><meta charset=a>)", "a", none},
        // From HEAD on, the scan runs to the end of the body.
        ScanCase{R"(<html><head><title>t</title><meta charset=a>)", "a", none},
        ScanCase{R"(<html><head></head><body><p><meta charset=a></p></body></html>)", "a", none},
        ScanCase{R"(<html><head></head><body></body></html><meta charset=a>)", "a", none},
        // Names are whole: HEADER is not HEAD, HTMLX is not HTML.
        ScanCase{R"(<html><header><meta charset=a>)", none, none},
        ScanCase{R"(<htmlx><head><meta charset=a>)", none, none},
        ScanCase{R"(<html><head><metadata charset=a>)", none, none},
        ScanCase{R"(<html/><head/><meta charset=a/>)", "a/", none},
        ScanCase{"<html\n><head\t><meta charset=a>", "a", none},
        // "<" followed by a space opens no tag.
        ScanCase{R"(<html><head>< meta charset=a>)", none, none},
        ScanCase{R"(< html><head><meta charset=a>)", none, none}));

// Text that only looks like markup must change neither the stage nor the result. In the row with
// y=' the first META lies inside the quoted value, so only charset=b counts. Where the TITLE end
// tag is misspelt as "titles", the title text goes on past it and hides the META. A comment
// holding "-- >" with a space stays open until the real end mark.
INSTANTIATE_TEST_SUITE_P(
    PassedOver, ScanCharsetDeclarationsTest,
    testing::Values(
        ScanCase{R"(<html><head><!-- <meta charset=a> --><meta charset=b>)", "b", none},
        ScanCase{R"(<html><head><!-- <meta charset=a> -->)", none, none},
        ScanCase{R"(<!-- <html><head> --><meta charset=a>)", none, none},
        ScanCase{R"(<html><!-- <title> --><head><meta charset=a>)", "a", none},
        ScanCase{R"(<html><!-- <body> -- > --><head><meta charset=a>)", "a", none},
        // "<!-->" and "<!--->" are whole comments.
        ScanCase{R"(<!--><html><head><meta charset=a>)", "a", none},
        ScanCase{R"(<!---><html><head><meta charset=a>)", "a", none},
        // An unterminated comment runs to the end.
        ScanCase{R"(<html><head><meta charset=a><!-- <meta charset=b>)", "a", none},
        // TITLE content is text, whatever it looks like.
        ScanCase{R"(<html><head><title><meta charset=a></title>)", none, none},
        ScanCase{R"(<html><head><title><!--</title><meta charset=a>-->)", "a", none},
        ScanCase{R"(<html><head><title>x</TITLE ><meta charset=a>)", "a", none},
        ScanCase{R"(<html><head><title>x</titles><meta charset=a></title>)", none, none},
        ScanCase{R"(<title><html><head></title><meta charset=a>)", none, none},
        // SCRIPT content too.
        ScanCase{R"(<html><head><script>document.write("<meta charset=a>")</script>)", none, none},
        ScanCase{R"(<html><head><SCRIPT type="x">"<meta charset=a>"</Script><meta charset=b>)", "b",
                 none},
        ScanCase{R"(<script>"<html><head>"</script><meta charset=a>)", none, none},
        ScanCase{R"(<html><script><body></script><head><meta charset=a>)", "a", none},
        ScanCase{R"(<html><head><script><!--</script><meta charset=a>)", "a", none},
        ScanCase{R"(<html><head><script>x<meta charset=a>)", none, none},
        // Other elements' content is markup.
        ScanCase{R"(<html><head><style><meta charset=a></style>)", "a", none},
        // A ">" in a quoted value does not end its tag.
        ScanCase{R"(<html><head><x y="><meta charset=a>">)", none, none},
        ScanCase{R"(<html><head><x y='><meta charset=a>'><meta charset=b>)", "b", none},
        ScanCase{R"(<html><head></x y="><meta charset=a>">)", none, none},
        ScanCase{R"(<html x="<head>"><meta charset=a>)", none, none},
        // A tag left open at the end counts for nothing.
        ScanCase{R"(<html><head><meta charset=a><meta charset=b)", "a", none},
        ScanCase{R"(<html><head><meta charset="a>)", none, none},
        ScanCase{R"(<html><head><meta charset=a><meta charset=)", "a", none},
        ScanCase{R"(<html><head><meta charset=a><!)", "a", none},
        ScanCase{R"(<html><head><meta charset=a></)", "a", none},
        ScanCase{R"(<html><head><meta charset=a><)", "a", none}));

// Any bytes, however broken, are scanned in time linear in their size, and
// every declaration found lies inside the body.
std::string Repeat(std::string_view piece, std::size_t size) {
  // Appends whole pieces only, so the result is the first multiple of the piece's length that
  // reaches size: a three-byte piece and a size of 2097152 give 699051 pieces, or 2097153 bytes.
  // An empty piece with a size above zero would loop forever.
  std::string s;
  // The last piece starts below size and so ends less than one piece past it; with this much room
  // the appends do not reallocate.
  s.reserve(size + piece.size());
  while (s.size() < size) s += piece;
  return s;
}

// There is no time limit here: a scan whose cost grew with the square of the size would show as a
// run that does not finish in reasonable time. Many bodies repeat something left unfinished, such
// as comment openers, open quotes and near misses of the TITLE and SCRIPT end tags, where
// searching ahead again from each one would be quadratic.
TEST(ScanCharsetDeclarationsRobustnessTest, PathologicalBodies) {
  // 2 << 20 is 2097152 bytes, or 2 MiB. A quadratic scan would need about 4 million million steps
  // at this size, against a few million for a linear one.
  constexpr std::size_t kSize = 2 << 20;
  // Opens HTML and HEAD in front of a repeated piece; without it the META tags that follow would
  // not count, and their attributes would not be put to the test.
  const std::string head = "<html><head>";
  // The last piece is given its length of 4 because it starts with a NUL; a view made from the
  // bare literal would be empty.
  const std::string bodies[] = {
      Repeat("<", kSize),
      Repeat("<a ", kSize),
      Repeat("<!--", kSize),
      Repeat("<!-", kSize),
      Repeat("</", kSize),
      Repeat("<a x=\"", kSize),
      head + Repeat("<meta ", kSize),
      head + Repeat("<title>", kSize),
      head + "<title>" + Repeat("</", kSize),
      head + "<title>" + Repeat("</titl", kSize),
      head + "<script>" + Repeat("</scrip", kSize),
      head + "<meta http-equiv=content-type" + Repeat(" a=b", kSize) + ">",
      head + "<meta http-equiv=content-type" + Repeat(" =", kSize) + ">",
      head + Repeat("<meta charset=a>", kSize),
      head + "<meta charset=\"" + Repeat("a", kSize) + "\">",
      Repeat(std::string_view("\0\xFF<\x80", 4), kSize),
  };
  for (const std::string& body : bodies) {
    // Getting through every body is the check: a crash, an exception or an endless scan fails the
    // test, while the result itself is not compared.
    const CharsetDeclarations found = ScanCharsetDeclarations(body);
    (void)found;
  }
  const std::string huge = head + "<meta charset=\"" + Repeat("a", kSize) + "\">";
  // One-byte pieces make the length from Repeat exact, so the value must be 2097152 bytes long: a
  // long value is not cut, and its closing quote is not counted in.
  EXPECT_EQ(ScanCharsetDeclarations(huge).metaCharset->size(), Repeat("a", kSize).size());
}

// Checks where the results point, not what they say, because no expected value is worked out for a
// random body. Most pieces are fragments, which leaves tags, quotes and comments half open; the
// ready-made HTML and HEAD pair and the META start raise the chance that a round finds a
// declaration.
TEST(ScanCharsetDeclarationsRobustnessTest, RandomMarkupStaysInsideTheBody) {
  // Bodies made of the pieces the scanner reacts to, in a fixed pseudo-random order.
  const std::string_view pieces[] = {"<",           ">",
                                     "/",           "!",
                                     "-",           "--",
                                     "=",           "\"",
                                     "'",           " ",
                                     "\n",          "html",
                                     "head",        "title",
                                     "script",      "body",
                                     "meta",        "a",
                                     "charset",     "http-equiv",
                                     "content",     "content-type",
                                     "<!--",        "-->",
                                     "</",          std::string_view("\0", 1),
                                     "\xFF",        "<meta charset=",
                                     "<html><head>"};
  // A constant start makes each run build the same 20000 bodies, so a failure can be repeated.
  // Changing it, the step below or the list of pieces gives a different set.
  std::uint32_t state = 12345;
  // Captures the state by reference, so the piece count and the piece choices draw on one
  // sequence, and the order of the calls is part of what fixes the bodies.
  const auto next = [&state] {
    // Unsigned arithmetic wraps at 2^32 by definition, and the generator depends on that. From
    // 12345 the first step gives 87628868.
    state = state * 1664525u + 1013904223u;
    // The low bits repeat quickly: with an odd factor and an odd increment the lowest one merely
    // alternates. They are dropped because the callers take remainders. The first value returned
    // is 87628868 >> 8 = 342300.
    return state >> 8;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string body;
    // From 0 to 39 pieces, so empty bodies are scanned too. The first round gets 342300 % 40 = 20.
    const std::size_t count = next() % 40;
    for (std::size_t i = 0; i < count; ++i) body += pieces[next() % std::size(pieces)];
    const CharsetDeclarations found = ScanCharsetDeclarations(body);
    // An absent result passes. A present one must start and end within the body, and its end may
    // equal the body's end. An empty value is held to the same bounds, so it must point into the
    // body as well.
    const auto inside = [&body](std::optional<std::string_view> view) {
      return !view || (view->data() >= body.data() &&
                       view->data() + view->size() <= body.data() + body.size());
    };
    // Stops at the first bad round, so one fault does not report thousands of bodies.
    ASSERT_TRUE(inside(found.metaCharset)) << body;
    ASSERT_TRUE(inside(found.metaContentType)) << body;
  }
}

}  // namespace
}  // namespace lanxitong::charset
