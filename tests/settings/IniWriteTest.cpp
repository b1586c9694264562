// WriteString: one row per file before the write, with the bytes expected
// after it. Every byte outside the value changed or the lines added must stay.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/IniFile.h"
#include "tests/settings/TestFiles.h"

namespace lanxitong {
namespace {

using test::Be;
using test::kGbkHello;
using test::kGbkKey;
using test::kGbkOther;
using test::kGbkSection;
using test::Le;

// Rows that name no section or key use these two. The narrow literals in the tables spell the same
// names, so they are UTF-8 file contents only when the compiler's execution character set is
// UTF-8.
constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";

// Both tables build rows from this string while they are initialised. Globals in one source file
// are initialised from top to bottom, so it has to stay above them.
const std::string kGbkHeader = std::string("[") + kGbkSection + "]";

// Rows are filled by position. The section and key come last and have defaults, so a row can stop
// after the expected bytes.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file yet
  std::u16string_view value;          // written to section 软件参数, key 卡号
  std::string after;
  std::u16string_view section = kSection;
  std::u16string_view ident = kKey;
};

// Some rows fix rules that are easy to break. In "  卡号 = 1" the space after the equals sign
// belongs to the value, so writing 2 gives "  卡号 =2". A line of two spaces counts as blank, so a
// new key goes above it. When the first line ends in LF and the second in CRLF, an added line ends
// in LF, whatever its neighbour has. An unterminated last line first gets the file's own break,
// then the new lines follow.
const WriteCase kWriteCases[] = {
    // Creating.
    {"NewFile", std::nullopt, u"123", "[软件参数]\r\n卡号=123\r\n"},
    {"EmptyFile", "", u"123", "[软件参数]\r\n卡号=123\r\n"},

    // Replacing; everything else stays, in order, byte for byte.
    {"ReplaceValue", "[软件参数]\r\n卡号=1\r\n", u"2", "[软件参数]\r\n卡号=2\r\n"},
    {"OtherSectionsCommentsBlankLinesKept",
     "; 注释\r\n[其他]\r\na=1\r\n\r\n[软件参数]\r\n卡号=1\r\nb = 2 \r\n\r\n[末]\r\nc=3", u"99",
     "; 注释\r\n[其他]\r\na=1\r\n\r\n[软件参数]\r\n卡号=99\r\nb = 2 \r\n\r\n[末]\r\nc=3"},
    {"TextBeforeEqualsKept", "[软件参数]\r\n  卡号 = 1\r\n", u"2", "[软件参数]\r\n  卡号 =2\r\n"},
    {"NamesMatchedCaseBlind", "[settings]\r\ncardno=1\r\n", u"2", "[settings]\r\ncardno=2\r\n",
     u"Settings", u"CardNo"},
    {"FirstOfTwoKeysReplaced", "[软件参数]\r\n卡号=1\r\n卡号=1\r\n", u"2",
     "[软件参数]\r\n卡号=2\r\n卡号=1\r\n"},
    {"ReplaceOnUnterminatedLastLine", "[软件参数]\r\n卡号=1", u"2", "[软件参数]\r\n卡号=2"},
    {"LongerValueReplaced", "[软件参数]\r\n卡号=1\r\nz=0\r\n", u"1234 5678.9",
     "[软件参数]\r\n卡号=1234 5678.9\r\nz=0\r\n"},
    {"EmptyValueReplaced", "[软件参数]\r\n卡号=1\r\n", u"", "[软件参数]\r\n卡号=\r\n"},

    // The value goes in unchanged: no quoting, escaping or trimming.
    {"ValueWithSpaces", std::nullopt, u" 12 34.5 ", "[软件参数]\r\n卡号= 12 34.5 \r\n"},
    {"ValueWithQuotesAndEquals", std::nullopt, u"\"a=b\";#", "[软件参数]\r\n卡号=\"a=b\";#\r\n"},

    // Adding a key: at the end of its section, before trailing blank lines.
    {"AddKeyBeforeTrailingBlankLines", "[软件参数]\r\nb=2\r\n\r\n  \r\n[其他]\r\nc=3\r\n", u"7",
     "[软件参数]\r\nb=2\r\n卡号=7\r\n\r\n  \r\n[其他]\r\nc=3\r\n"},
    {"AddKeyToEmptySection", "[软件参数]\r\n[其他]\r\n", u"7",
     "[软件参数]\r\n卡号=7\r\n[其他]\r\n"},
    {"AddKeyAfterComment", "[软件参数]\r\n;卡号=1\r\n", u"7",
     "[软件参数]\r\n;卡号=1\r\n卡号=7\r\n"},
    {"AddKeyAfterUnterminatedLastLine", "[软件参数]\r\nb=2", u"7",
     "[软件参数]\r\nb=2\r\n卡号=7\r\n"},
    {"AddKeyAfterUnterminatedHeader", "[软件参数]", u"7", "[软件参数]\r\n卡号=7\r\n"},
    {"AddKeyToFirstOfTwoSections", "[软件参数]\r\n[软件参数]\r\n卡号=1\r\n", u"7",
     "[软件参数]\r\n卡号=7\r\n[软件参数]\r\n卡号=1\r\n"},

    // Adding the section: at the end of the file.
    {"AddSectionAtEnd", "[其他]\r\nc=3\r\n", u"7", "[其他]\r\nc=3\r\n[软件参数]\r\n卡号=7\r\n"},
    {"AddSectionAfterUnterminatedLine", "[其他]\r\nc=3", u"7",
     "[其他]\r\nc=3\r\n[软件参数]\r\n卡号=7\r\n"},
    {"KeyOutsideAnySectionKept", "卡号=1\r\n", u"7", "卡号=1\r\n[软件参数]\r\n卡号=7\r\n"},
    {"KeyUnderAnotherSectionKept", "[其他]\r\n卡号=1\r\n", u"7",
     "[其他]\r\n卡号=1\r\n[软件参数]\r\n卡号=7\r\n"},

    // Line breaks: kept; new lines take the file's first one.
    {"LfFileGetsLf", "[其他]\nc=3\n", u"7", "[其他]\nc=3\n[软件参数]\n卡号=7\n"},
    {"CrFileGetsCr", "[其他]\rc=3", u"7", "[其他]\rc=3\r[软件参数]\r卡号=7\r"},
    {"MixedEndingsKeptOnReplace", "[其他]\rc=3\n[软件参数]\r\n卡号=1\nd=4\r", u"2",
     "[其他]\rc=3\n[软件参数]\r\n卡号=2\nd=4\r"},
    {"MixedEndingsAddKey", "[软件参数]\nb=2\r\n", u"7", "[软件参数]\nb=2\r\n卡号=7\n"},

    // Encodings: kept.
    {"Utf8BomKept", "\xEF\xBB\xBF[软件参数]\r\n卡号=1\r\n", u"2",
     "\xEF\xBB\xBF[软件参数]\r\n卡号=2\r\n"},
    {"Utf8BomOnlyFile", "\xEF\xBB\xBF", u"7", "\xEF\xBB\xBF[软件参数]\r\n卡号=7\r\n"},
    {"Utf8ChineseValue", std::nullopt, u"你好", "[软件参数]\r\n卡号=你好\r\n"},
    {"Utf16LeReplace", Le(u"[软件参数]\r\n卡号=1\r\n"), u"2 3", Le(u"[软件参数]\r\n卡号=2 3\r\n")},
    {"Utf16BeReplace", Be(u"[软件参数]\r\n卡号=1\r\n"), u"2 3", Be(u"[软件参数]\r\n卡号=2 3\r\n")},
    {"Utf16LeAddSection", Le(u"[其他]\nc=3"), u"7", Le(u"[其他]\nc=3\n[软件参数]\n卡号=7\n")},
    {"Utf16BeOnlyBom", Be(u""), u"7", Be(u"[软件参数]\r\n卡号=7\r\n")},
    // UTF-16 holds any code unit, an unpaired surrogate too.
    {"Utf16KeepsLoneSurrogate", Le(u""), u"\xD800", Le(u"[软件参数]\r\n卡号=\xD800\r\n")},
    {"GbkReplace", kGbkHeader + "\r\n" + kGbkKey + "=1\r\n", u"你好",
     kGbkHeader + "\r\n" + kGbkKey + "=" + kGbkHello + "\r\n"},
    {"GbkAddSection", std::string("[") + kGbkOther + "]\r\na=" + kGbkHello + "\r\n", u"7",
     std::string("[") + kGbkOther + "]\r\na=" + kGbkHello + "\r\n" + kGbkHeader + "\r\n" + kGbkKey +
         "=7\r\n"},
    // Not UTF-8, so taken as GBK; kept byte for byte, the new lines in GBK.
    {"GarbageKept", test::Raw("\x80\x81\x00z\xFF"), u"7",
     test::Raw("\x80\x81\x00z\xFF") + "\r\n" + kGbkHeader + "\r\n" + kGbkKey + "=7\r\n"},
};

class WriteTable : public ::testing::TestWithParam<WriteCase> {
 protected:
  // GoogleTest makes a new fixture object for each row, so no row finds the Config.ini of another.
  test::TempFolder folder_;
};

TEST_P(WriteTable, WritesExactBytes) {
  const WriteCase& c = GetParam();
  const auto path = folder_.Path() / "Config.ini";
  // An empty string still creates a file of zero bytes, which is a different start from nullopt,
  // where the path does not exist.
  if (c.before) test::WriteBytes(path, *c.before);
  IniFile ini(path);
  ASSERT_NO_THROW(ini.WriteString(c.section, c.ident, c.value));
  // The raw bytes are compared before reading back, because a correct value says nothing about
  // changed line breaks, encoding or neighbouring lines.
  EXPECT_EQ(test::ReadBytes(path), c.after);
  // No row writes the fallback text, so a key that is not found cannot pass for a stored value.
  // This also tells a stored empty value from a missing key.
  EXPECT_EQ(ini.ReadString(c.section, c.ident, u"默认"), c.value);
  // A second file left in the folder by the write, such as a temporary one, fails the row.
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

// The row's name becomes the end of the test's name, so names must be unique within the table and
// hold only ASCII letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ini, WriteTable, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts that cannot be stored as given: refused, the file left as it was.
struct RefusedCase {
  const char* name;
  std::optional<std::string> before;
  std::u16string_view value;
  // A row that tests a bad key must also spell out kSection, since the key comes after it by
  // position.
  std::u16string_view section = kSection;
  std::u16string_view ident = kKey;
};

// A stored "1\n[x]" would turn its second half into a section header, and a key "a=b" would read
// back as key a with more value. The lone surrogate that UTF-16 accepts above is refused in UTF-8
// and GBK. In the odd-length row the value 2 is harmless: the extra byte leaves half a code unit,
// so the file itself is the reason.
const RefusedCase kRefusedCases[] = {
    {"ValueWithLf", "[软件参数]\r\n卡号=1\r\n", u"1\n[x]"},
    {"ValueWithCr", "[软件参数]\r\n卡号=1\r\n", u"1\r2"},
    {"ValueWithCrLfNoFile", std::nullopt, u"1\r\n2"},
    {"SectionWithLf", "", u"1", u"a\nb"},
    {"KeyWithCr", "", u"1", kSection, u"a\rb"},
    {"KeyWithEquals", "", u"1", kSection, u"a=b"},
    {"KeyLikeHeader", "", u"1", kSection, u"[a]"},
    {"KeyLikeComment", "", u"1", kSection, u" ;a"},
    {"GbkCannotHoldEmoji", kGbkHeader + "\r\n", u"\U0001F600"},
    {"GbkCannotHoldThai", kGbkHeader + "\r\n", u"\x0E01"},
    {"GbkCannotHoldLoneSurrogate", kGbkHeader + "\r\n", u"\xDC00"},
    {"Utf8CannotHoldLoneSurrogate", "[软件参数]\r\n卡号=1\r\n", u"1\xD800"},
    {"Utf8CannotHoldLoneSurrogateNoFile", std::nullopt, u"\xD800"},
    {"Utf16OddLengthIsDamaged", Le(u"[软件参数]\r\n卡号=1\r\n") + "x", u"2"},
};

class RefusedTable : public ::testing::TestWithParam<RefusedCase> {
 protected:
  test::TempFolder folder_;
};

TEST_P(RefusedTable, RaisesAndKeepsFile) {
  const RefusedCase& c = GetParam();
  const auto path = folder_.Path() / "Config.ini";
  if (c.before) test::WriteBytes(path, *c.before);
  IniFile ini(path);
  // A try block is used rather than EXPECT_THROW so that the message can be checked too. An
  // exception of another type is not caught here and fails the test.
  try {
    ini.WriteString(c.section, c.ident, c.value);
    // This records the failure and goes on, so the checks below still show what the write did to
    // the folder.
    ADD_FAILURE() << "no exception";
  } catch (const SettingsWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
  }
  if (c.before) {
    EXPECT_EQ(test::ReadBytes(path), *c.before);
    EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
  } else {
    // With no file at the start, a refused write may not leave even an empty one.
    EXPECT_TRUE(test::Entries(folder_.Path()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Ini, RefusedTable, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever WriteString stored, ReadString answers, in every encoding a file
// may have (GBK only for what GBK holds).
TEST(IniRoundTrip, EveryEncodingGivesBackWhatWasWritten) {
  struct Start {
    const char* name;
    std::optional<std::string> file;
    // True leaves out the values in notGbk, which this file's encoding cannot hold.
    bool gbk;
  };
  // The starts also differ in what the first write must do: create the file, add the section, or
  // add a key to a section that is there. In utf16be the same key stands under another section and
  // must not be taken for ours.
  const Start starts[] = {
      {"none", std::nullopt, false},
      {"utf8", "[其他]\r\na=你\r\n", false},
      {"utf8bom", "\xEF\xBB\xBF", false},
      {"utf16le", Le(u"[软件参数]\r\n"), false},
      {"utf16be", Be(u"[其他]\r\n卡号=0\r\n"), false},
      {"gbk", std::string("[") + kGbkOther + "]\r\n", true},
  };
  // All values go through one file in turn, so after the first each replaces the one before, both
  // longer and shorter.
  const std::u16string values[] = {
      u"6217000012345678", u"", u"12 34.5 6", u"  1 ", u"你好", u"\"x\"", u"a=b", u"1\t2",
  };
  const std::u16string notGbk[] = {u"\U0001F600", u"\x0E01"};
  for (const Start& start : starts) {
    test::TempFolder folder;
    const auto path = folder.Path() / "Config.ini";
    if (start.file) test::WriteBytes(path, *start.file);
    IniFile ini(path);
    // A failed ASSERT returns from the lambda alone, so the loop carries on with the next value.
    auto check = [&](const std::u16string& value) {
      SCOPED_TRACE(std::string(start.name) + " / " + test::Show(value));
      ASSERT_NO_THROW(ini.WriteString(kSection, kKey, value));
      EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), value);
      // Writing the same again changes nothing.
      const std::string bytes = test::ReadBytes(path);
      ASSERT_NO_THROW(ini.WriteString(kSection, kKey, value));
      // Reading takes the first of two equal keys, so a repeated write that appended a duplicate
      // line would show up only in the bytes.
      EXPECT_EQ(test::ReadBytes(path), bytes);
    };
    for (const auto& value : values) check(value);
    if (!start.gbk) {
      for (const auto& value : notGbk) check(value);
    }
    // Only the utf8 start has a key a, and it must survive all the writes; the other starts answer
    // the fallback. Wrapping the name in std::string compares text, not pointers.
    EXPECT_EQ(ini.ReadString(u"其他", u"a", u"默认"),
              start.name == std::string("utf8") ? u"你" : u"默认");
  }
}

TEST(IniRoundTrip, LongValueWrittenWholeAndReadCut) {
  test::TempFolder folder;
  IniFile ini(folder.Path() / "Config.ini");
  const std::u16string value(3000, u'8');
  ini.WriteString(kSection, kKey, value);
  // The bytes are checked directly because ReadString could not show whether the tail was stored.
  EXPECT_EQ(test::ReadBytes(ini.FileName()),
            "[软件参数]\r\n卡号=" + std::string(3000, '8') + "\r\n");
  // The cut happens on reading: 3000 characters are in the file and the first 2047 come back.
  EXPECT_EQ(ini.ReadString(kSection, kKey, u""), value.substr(0, 2047));
}

}  // namespace
}  // namespace lanxitong
