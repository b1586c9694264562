// ExtractCardResult on whole pages (markers missing, repeated, out of order)
// and on the records cut out of them.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "fuzz/ReferenceText.h"
#include "query/extract/ExtractCardResult.h"
#include "query/extract/TextOps.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

// Checks ExtractCardResult from page text to record lines in three ways: a table of whole pages
// with damaged or misplaced markers, a table of records set into an otherwise complete page by
// PageWithRecord, and random pages compared with the reference implementation. Throughout, a page
// without 返回首页 must give nullopt, while a page that has it but no usable record gives an empty or
// odd text.
TEST(ExtractCardResult, WorkedExampleGivesThreeLines) {
  const std::u16string page =
      u"<form></form><table><tr><td bgcolor='#E4F2F3'>卡号：0001<br>卡内余额：12.34<br>"
      u"卡有效截止：2030-12-31</td></tr></table><br><a>返回首页</a>";
  // The line breaks do not come from <br>, which is removed like other tags. They are inserted
  // before 卡内余额 and 卡有效截止; 卡号 gets none, so the text does not start with an empty line.
  EXPECT_EQ(ExtractCardResult(page), u"卡号：0001\r\n卡内余额：12.34\r\n卡有效截止：2030-12-31");
}

struct PageCase {
  const char* what;
  std::u16string page;
  // nullopt and an empty string compare unequal, so a row tells "no home link" from "home link but
  // no record".
  std::optional<std::u16string> expected;
};

TEST(ExtractCardResult, WholePages) {
  // When </form> is present, the text after it is cut one unit short. A page that ends in the end
  // marker therefore keeps only "<br", the marker is not found and the answer is empty. Hence the
  // extra "." at the end of other rows: it is the unit that gets lost. The home link is looked for
  // in the whole page, so it counts even before </form>.
  const PageCase cases[] = {
      {"empty page", u""s, std::nullopt},
      {"no home link, complete record",
       u"<form></form><td bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>."s, std::nullopt},
      {"no </form>: the whole page is searched",
       u"bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>返回首页"s, u"卡号：1"s},
      {"end marker at the very end loses its last > to the first cut",
       u"返回首页</form>bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>"s, u""s},
      {"the same page without </form> keeps it",
       u"返回首页bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>"s, u"卡号：1"s},
      {"</FORM> is no form end, so nothing is cut",
       u"返回首页</FORM>bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>"s, u"卡号：1"s},
      {"record end missing", u"返回首页</form>bgcolor='#E4F2F3'>卡号：1 and more."s, u""s},
      {"record end before record start",
       u"返回首页</form></td></tr></table><br>bgcolor='#E4F2F3'>卡号：1."s, u""s},
      {"both record markers missing", u"返回首页</form><b>x</b>."s, u""s},
      {"record start missing: through the end marker's <",
       u"返回首页</form><b>x</b></td></tr></table><br>."s, u"x<"s},
      {"ASCII colon is no record start",
       u"返回首页</form>bgcolor='#E4F2F3'>卡号:1</td></tr></table><br>."s, u"卡号:1<"s},
      {"double quotes are no record start",
       u"返回首页</form><td bgcolor=\"#E4F2F3\">卡号：1</td></tr></table><br>."s, u"卡号：1<"s},
      {"lower-case colour is neither record start nor removed",
       u"返回首页</form>bgcolor='#e4f2f3'>卡号：1</td></tr></table><br>."s,
       u"bgcolor='#e4f2f3'>卡号：1<"s},
      {"</form> after the record start, end marker after it",
       u"返回首页bgcolor='#E4F2F3'>卡号：1</form><b>y</b></td></tr></table><br>."s, u"y<"s},
      {"</form> after the whole record",
       u"返回首页bgcolor='#E4F2F3'>卡号：1</td></tr></table><br></form>x."s, u""s},
      {"repeated markers: the first of each counts",
       u"</form>返回首页</form>bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>"
       u"bgcolor='#E4F2F3'>卡号：2</td></tr></table><br>."s,
       u"卡号：1"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractCardResult(c.page), c.expected) << c.what;
  }
}

// A result page around one record, as the query server sends it.
std::u16string PageWithRecord(const std::u16string& record) {
  // The record goes inside an open <td, so it has to begin with the bgcolor attribute that marks
  // the record start. The markup after it absorbs the unit lost at the end of the page.
  return u"<html><body><form action='q'></form><table><tr><td " + record +
         u"</td></tr></table><br><a href='/'>返回首页</a></body></html>";
}

struct RecordCase {
  const char* what;
  std::u16string record;
  // Not optional, since PageWithRecord always supplies the home link; a nullopt answer would
  // compare unequal and fail the row.
  std::u16string expected;
};

TEST(ExtractCardResult, Records) {
  // The rows depend on the order of the steps: remove the attribute, insert breaks before labels,
  // strip tags, then replace unpaired surrogates. Removing bgcolor='#E4F2F3'> from "<td
  // bgcolor='#E4F2F3'>卡内余额x</td>" also takes the ">", so the open "<td " runs to the ">" of </td>
  // and swallows the balance. Breaks before stripping turn "<卡内余额" into "<" CR LF, which opens no
  // tag. A pair joined by the removal survives because replacement comes later.
  const RecordCase cases[] = {
      {"nothing trimmed, references kept", u"bgcolor='#E4F2F3'>卡号： 1&nbsp;2 "s,
       u"卡号： 1&nbsp;2 "s},
      {"every label starts a line", u"bgcolor='#E4F2F3'>卡号：1卡有效截止x卡内余额a卡内余额b"s,
       u"卡号：1\r\n卡有效截止x\r\n卡内余额a\r\n卡内余额b"s},
      {"a label already on its own line gets a second break",
       u"bgcolor='#E4F2F3'>卡号：1\r\n卡内余额a"s, u"卡号：1\r\n\r\n卡内余额a"s},
      {"an attribute formed by the removal stays",
       u"bgcolor='#E4F2F3'>卡号：bgcolor='#E4F2F3'bgcolor='#E4F2F3'>>"s,
       u"卡号：bgcolor='#E4F2F3'>"s},
      {"a label formed by the removal gets its break",
       u"bgcolor='#E4F2F3'>卡号：1卡内bgcolor='#E4F2F3'>余额2"s, u"卡号：1\r\n卡内余额2"s},
      {"a < before a label is parted from it and opens no tag",
       u"bgcolor='#E4F2F3'>卡号：1<卡内余额x>"s, u"卡号：1<\r\n卡内余额x>"s},
      {"a tag whose > was removed runs to the next >",
       u"bgcolor='#E4F2F3'>卡号：1</td><td bgcolor='#E4F2F3'>卡内余额x</td>"s, u"卡号：1"s},
      {"with no later >, the open tag stays",
       u"bgcolor='#E4F2F3'>卡号：1</td><td bgcolor='#E4F2F3'>卡内余额x"s,
       u"卡号：1<td \r\n卡内余额x"s},
      {"surrogate pair kept, unpaired half replaced",
       u"bgcolor='#E4F2F3'>卡号：\U0001F600\xDE00"s
       u"1"s,
       u"卡号：\U0001F600\uFFFD1"s},
      {"a pair parted by an inserted break", u"bgcolor='#E4F2F3'>卡号：1\xD83D卡内余额"s,
       u"卡号：1\uFFFD\r\n卡内余额"s},
      {"a pair joined by the attribute removal",
       u"bgcolor='#E4F2F3'>卡号：\xD83D"s
       u"bgcolor='#E4F2F3'>\xDE00"s,
       u"卡号：\U0001F600"s},
      {"U+0000 is ordinary",
       u"bgcolor='#E4F2F3'>卡号：1\0<b>\0"s
       u"2"s,
       u"卡号：1\0\0"s
       u"2"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractCardResult(PageWithRecord(c.record)), c.expected) << c.what;
  }
}

// Random pages made of the markers, the labels, pieces of them and tags, in
// any order and number: the extraction must answer what the plain sequence
// of plain reference operations answers; so must the form that takes the page
// and lets it go early.
TEST(ExtractCardResult, AgreesWithPlainSequenceOnRandomPages) {
  // Whole markers stand beside their halves, so that neighbours can join into a marker, as 卡内 and
  // 余额 do, or leave it broken. The s suffix keeps the NUL piece one unit long; without it the
  // piece would be empty.
  const std::u16string pieces[] = {
      u"返回首页"s,
      u"返回"s,
      u"</form>"s,
      u"</form"s,
      u"bgcolor='#E4F2F3'>卡号："s,
      u"bgcolor='#E4F2F3'>"s,
      u"bgcolor='#E4F2F3'"s,
      u"卡号："s,
      u"</td></tr></table><br>"s,
      u"</td></tr>"s,
      u"</table><br>"s,
      u"卡内余额"s,
      u"卡内"s,
      u"余额"s,
      u"卡有效截止"s,
      u"卡有效"s,
      u"截止"s,
      u"卡"s,
      u"<"s,
      u">"s,
      u"<br>"s,
      u"x"s,
      u"\r\n"s,
      u"\xD83D"s,
      u"\xDE00"s,
      u"\0"s,
  };
  // The fixed seed and the plain remainder, in place of a library distribution, give the same
  // sequence with every standard library, so a failing round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 5000; ++round) {
    std::u16string page;
    // From 0 to 29 pieces, so the empty page comes up too.
    const std::size_t length = random() % 30;
    for (std::size_t i = 0; i < length; ++i) page += pieces[random() % std::size(pieces)];
    const std::optional<std::u16string> expected = reference::ExtractCardResult(page);
    ASSERT_EQ(ExtractCardResult(page), expected) << ::testing::PrintToString(page);
  }
}

}  // namespace
}  // namespace lanxitong
