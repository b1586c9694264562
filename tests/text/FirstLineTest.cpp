// UpToFirstLineBreak: what a single-line box keeps of a pasted text.
#include <gtest/gtest.h>

#include <string>

#include "text/FirstLine.h"
#include "text/Utf8.h"

namespace lanxitong {
namespace {

struct FirstLineCase {
  std::string_view text;  // UTF-8
  std::string_view kept;  // UTF-8
};

// input | kept
constexpr FirstLineCase kCases[] = {
    {"10000002", "10000002"},
    {"10000002\n", "10000002"},
    {"10000002\r\n", "10000002"},
    {"10000002\r", "10000002"},
    {"1\n2", "1"},
    {"1\r2\n3", "1"},
    {"\n10000002", ""},
    {"\r\n", ""},
    {"", ""},
    {"12 34\t5\n", "12 34\t5"},
    {"１２\n３", "１２"},    // full-width digits stay whole
    {"1\v2\f3", "1\v2\f3"},  // VT and FF are no line ending here
    {"1\xc2\x85"
     "2\xe2\x80\xa8"
     "3",
     "1\xc2\x85"
     "2\xe2\x80\xa8"
     "3"},  // NEL, LS kept
    {std::string_view("1\0"
                      "2\n",
                      4),
     std::string_view("1\0"
                      "2",
                      3)},  // NUL is a character
};

TEST(FirstLineTest, KeepsTheTextBeforeTheFirstCrOrLf) {
  for (const auto& c : kCases) {
    EXPECT_EQ(UpToFirstLineBreak(c.text), c.kept) << testing::PrintToString(std::string(c.text));
    const std::u16string wide = FromUtf8(c.text);
    EXPECT_EQ(ToUtf8(UpToFirstLineBreak(std::u16string_view(wide))), c.kept)
        << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace lanxitong
