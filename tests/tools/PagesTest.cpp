// The stand-in's page files as embedded, and the filling of their
// placeholders.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "text/LegacyCharset.h"
#include "text/Utf8.h"
#include "tools/Pages.h"

namespace lanxitong::standin {
namespace {

TEST(PageFiles, AreEmbeddedAsUtf8PagesThatGbkCanHold) {
  ASSERT_FALSE(PageFiles().empty());
  std::optional<LegacyCharset> gbk = LegacyCharset::Open("GBK");
  ASSERT_TRUE(gbk);
  for (const PageFile& file : PageFiles()) {
    SCOPED_TRACE(file.name);
    EXPECT_FALSE(file.text.empty());
    EXPECT_TRUE(IsWellFormedUtf8(file.text));
    EXPECT_EQ(file.text.find('\0'), std::string_view::npos);
    EXPECT_FALSE(file.text.starts_with("\xEF\xBB\xBF"));  // no byte-order mark in a page
    // Served as GBK: every character must have a GBK form, or it shows as "?".
    EXPECT_TRUE(gbk->Encode(FromUtf8(file.text))) << "a character outside GBK";
    EXPECT_EQ(PageText(file.name).data(), file.text.data());
  }
  EXPECT_THROW(PageText("no-such-page.html"), std::logic_error);
}

TEST(FillPage, ReplacesEachPlaceholderOnce) {
  EXPECT_EQ(FillPage("<p>{{a}}</p>", {{"a", "1"}}), "<p>1</p>");
  EXPECT_EQ(FillPage("{{a}}{{b}}{{a}}", {{"a", "1"}, {"b", "{{a}}"}}), "1{{a}}1");
  EXPECT_EQ(FillPage("{ {a} } {{a}}}", {{"a", ""}}), "{ {a} } }");
  EXPECT_EQ(FillPage("卡号：{{b}}", {{"b", "10000001"}}), "卡号：10000001");
}

TEST(FillPage, RefusesAPageAndValuesThatDoNotMatch) {
  EXPECT_THROW(FillPage("{{a}} {{b}}", {{"a", "1"}}), std::logic_error);        // no value for b
  EXPECT_THROW(FillPage("{{a}}", {{"a", "1"}, {"c", "3"}}), std::logic_error);  // c unused
  EXPECT_THROW(FillPage("<p>{{a</p>", {{"a", "1"}}), std::logic_error);         // unclosed
  EXPECT_EQ(FillPage("no placeholders", {}), "no placeholders");
}

}  // namespace
}  // namespace lanxitong::standin
