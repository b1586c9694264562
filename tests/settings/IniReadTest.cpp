// ReadString: one row per file content, with the answer expected.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/IniFile.h"
#include "tests/settings/TestFiles.h"

namespace lanxitong {
namespace {

using test::Be;
using test::Digits;
using test::Digits16;
using test::kGbkHello;
using test::kGbkKey;
using test::kGbkSection;
using test::Le;

// The rows spell this section and the key below out in their file text, and the Gbk rows find the
// same two names through kGbkSection and kGbkKey. Changing either constant means changing the rows
// as well.
constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";

// An aggregate, so a row may stop after the expected answer and take the usual section and key.
// Only the rows about letter case name their own.
struct ReadCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // ASCII letters, digits and underscores.
  const char* name;
  // An empty string differs from nullopt: the file is then created with zero bytes.
  std::optional<std::string> file;  // nullopt: no file at all
  // "默认" here means the key was not found. A key that is present with nothing after its "="
  // answers an empty string instead, as in EmptyValue.
  std::u16string expected;          // with section 软件参数, key 卡号, default "默认"
  std::u16string_view section = kSection;
  std::u16string_view ident = kKey;
};

// Text holding zero bytes goes through test::Raw, because a std::string made from a plain literal
// ends at the first zero. In Utf8BomWithBadBytes the literal is split after \xFF, since a hex
// escape would otherwise take in the "2" that follows. That row also shows that a file with a
// UTF-8 mark stays UTF-8 despite a bad byte, which reads as U+FFFD. PairEndingAtTheCutKept fills
// the limit exactly: 2045 digits and a two-unit pair make 2047.
const ReadCase kReadCases[] = {
    // What is there, or is not.
    {"NoFile", std::nullopt, u"默认"},
    {"EmptyFile", "", u"默认"},
    {"Value", "[软件参数]\r\n卡号=12345\r\n", u"12345"},
    {"EmptyValue", "[软件参数]\r\n卡号=\r\n", u""},
    {"KeyUnderAnotherSection", "[其他]\r\n卡号=1\r\n[软件参数]\r\n名称=x\r\n", u"默认"},
    {"KeyBeforeAnySection", "卡号=1\r\n[软件参数]\r\n", u"默认"},
    {"SectionMissing", "[其他]\r\n卡号=1\r\n", u"默认"},
    {"KeyInCommentIgnored", "[软件参数]\r\n;卡号=1\r\n  #卡号=2\r\n", u"默认"},
    {"LineWithoutEqualsIgnored", "[软件参数]\r\n卡号\r\n卡号=3\r\n", u"3"},
    {"HeaderWithoutClosingBracketIsNoHeader", "[软件参数\r\n卡号=1\r\n", u"默认"},
    {"TextAfterHeaderIgnored", "[软件参数] ; 设置\r\n卡号=1\r\n", u"1"},

    // The value is everything after the first "=", unchanged.
    {"ValueWithSpaces", "[软件参数]\r\n卡号=12 34.5 6\r\n", u"12 34.5 6"},
    {"BlanksAroundValueKept", "[软件参数]\r\n卡号 =  1 2 \t\r\n", u"  1 2 \t"},
    {"QuotesKept", "[软件参数]\r\n卡号=\"12\"\r\n", u"\"12\""},
    {"EqualsInValueKept", "[软件参数]\r\n卡号=a=b\r\n", u"a=b"},

    // Names.
    {"BlanksAroundNames", "  [ 软件参数 ]\t\r\n\t卡号  =5\r\n", u"5"},
    {"AsciiCaseFolded", "[Settings]\r\ncardNO=7\r\n", u"7", u"SETTINGS", u"CardNo"},
    {"NonAsciiCaseNotFolded", "[Ä]\r\nk=7\r\n", u"默认", u"ä", u"k"},
    {"FirstOfTwoKeysWins", "[软件参数]\r\n卡号=1\r\n卡号=2\r\n", u"1"},
    {"FirstOfTwoSectionsWins", "[软件参数]\r\n卡号=1\r\n[软件参数]\r\n卡号=2\r\n", u"1"},
    {"OnlyFirstSectionCounts", "[软件参数]\r\n其他=0\r\n[软件参数]\r\n卡号=2\r\n", u"默认"},

    // Line breaks.
    {"NoTrailingLineBreak", "[软件参数]\r\n卡号=9", u"9"},
    {"LfEndings", "[软件参数]\n卡号=9\n", u"9"},
    {"CrEndings", "[软件参数]\r卡号=9\r", u"9"},
    {"MixedEndings", "[其他]\r\nx=1\n[软件参数]\r卡号=9\r\n", u"9"},
    {"BlankLinesInSection", "[软件参数]\r\n\r\n   \r\n卡号=9\r\n", u"9"},

    // Encodings.
    {"Utf8Bom", "\xEF\xBB\xBF[软件参数]\r\n卡号=9 9\r\n", u"9 9"},
    {"Utf8ChineseValue", "[软件参数]\r\n卡号=你好\r\n", u"你好"},
    {"Utf16Le", Le(u"[软件参数]\r\n卡号=9 9\r\n"), u"9 9"},
    {"Utf16Be", Be(u"[软件参数]\r\n卡号=9 9\r\n"), u"9 9"},
    {"Utf16LeOddLengthStillRead", Le(u"[软件参数]\r\n卡号=9\r\n") + "\x01", u"9"},
    {"Gbk", std::string("[") + kGbkSection + "]\r\n" + kGbkKey + "=9 9\r\n", u"9 9"},
    {"GbkChineseValue", std::string("[") + kGbkSection + "]\r\n" + kGbkKey + "=" + kGbkHello,
     u"你好"},
    {"Utf8BomWithBadBytes",
     "\xEF\xBB\xBF[软件参数]\r\n卡号=1\xFF"
     "2\r\n",
     u"1\uFFFD2"},

    // Hostile content.
    {"BinaryGarbage", test::Raw("\x00\x01\xFF\x80[\xFE=\x02\r\n\x9F\x00="), u"默认"},
    {"NulBytesAround", test::Raw("\0\0\n[软件参数]\n卡号=4\n\0"), u"4"},

    // Length: at most 2047 UTF-16 code units.
    {"Value2047Whole", "[软件参数]\r\n卡号=" + Digits(2047) + "\r\n", Digits16(2047)},
    {"Value2048Cut", "[软件参数]\r\n卡号=" + Digits(2048) + "\r\n", Digits16(2047)},
    {"Value3000Cut", "[软件参数]\r\n卡号=" + Digits(3000), Digits16(2047)},
    // U+1F600 at units 2047 and 2048: the pair is not split, the answer is 2046 units.
    {"CutDoesNotSplitSurrogatePair",
     "[软件参数]\r\n卡号=" + Digits(2046) + "\xF0\x9F\x98\x80" + "tail\r\n", Digits16(2046)},
    {"PairEndingAtTheCutKept", "[软件参数]\r\n卡号=" + Digits(2045) + "\xF0\x9F\x98\x80" + "tail",
     Digits16(2045) + u"\U0001F600"},
};

class ReadTable : public ::testing::TestWithParam<ReadCase> {
 protected:
  // GoogleTest builds a new fixture for each row, so no row sees a Config.ini left by another.
  test::TempFolder folder_;
};

TEST_P(ReadTable, AnswersValueOrDefault) {
  const ReadCase& c = GetParam();
  const auto path = folder_.Path() / "Config.ini";
  // With nullopt nothing is written, and the check at the end proves that the read did not create
  // the file.
  if (c.file) test::WriteBytes(path, *c.file);
  const IniFile ini(path);
  const std::u16string answer = ini.ReadString(c.section, c.ident, u"默认");
  EXPECT_EQ(answer, c.expected) << "answer: " << test::Show(answer);
  // Reading changes nothing.
  if (c.file)
    EXPECT_EQ(test::ReadBytes(path), *c.file);
  else
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Ini, ReadTable, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No file is written, so the answer is the default itself: 3000 units go in and the first 2047
// come back.
TEST(IniRead, DefaultIsCutLikeAValue) {
  test::TempFolder folder;
  const IniFile ini(folder.Path() / "Config.ini");
  EXPECT_EQ(ini.ReadString(kSection, kKey, Digits16(3000)), Digits16(2047));
}

TEST(IniRead, ValueAfterOneMegabyteLine) {
  test::TempFolder folder;
  const auto path = folder.Path() / "Config.ini";
  // Two runs of 1,048,576 characters make the file slightly larger than 2 MiB, so this test needs
  // IniFile::MaxFileBytes to stay above that. The last line has no line break, so the value ends
  // with the file.
  test::WriteBytes(path, "[其他]\r\nx=" + std::string(1 << 20, 'x') +
                             "\r\n[软件参数]\r\n卡号=" + std::string(1 << 20, '7'));
  // With an empty default, a file that was not loaded or a key that was not found shows up as an
  // empty answer.
  EXPECT_EQ(IniFile(path).ReadString(kSection, kKey, u""), std::u16string(2047, u'7'));
}

}  // namespace
}  // namespace lanxitong
