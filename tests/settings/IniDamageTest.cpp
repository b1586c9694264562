// Settings files damaged the ways files get damaged: cut short by a crash
// (inside a line, a header, a character), filled with zeros by a power loss,
// grown to a huge line or to the size limit, replaced by something that is no
// file. A read answers the value or the default; a write keeps every other
// byte or refuses and leaves the file as it was, never half written.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "settings/IniFile.h"
#include "tests/settings/TestFiles.h"

namespace lanxitong {
namespace {

namespace fs = std::filesystem;
using test::Digits;
using test::Digits16;
using test::kGbkKey;
using test::kGbkSection;

constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";
constexpr std::u16string_view kDefault = u"默认";

const std::string kGbkHeader = std::string("[") + kGbkSection + "]";

// UTF-16 little-endian code units with no byte order mark, to follow one.
std::string LeUnits(std::u16string_view text) { return test::Le(text).substr(2); }

struct DamageCase {
  const char* name;
  std::string before;
  std::u16string read;               // ReadString with the default "默认"
  std::optional<std::string> after;  // after WriteString of "7"; nullopt: refused
};

const std::string kMegabyte(1 << 20, 'x');

const DamageCase kDamageCases[] = {
    // A power loss can leave a file's blocks zero-filled: zeros are ordinary
    // text, kept as they are.
    {"ZeroFilled", std::string(4096, '\0'), std::u16string(kDefault),
     std::string(4096, '\0') + "\r\n[软件参数]\r\n卡号=7\r\n"},
    {"ZerosAfterLastLine", "[软件参数]\r\n卡号=123\r\n" + std::string(64, '\0'), u"123",
     "[软件参数]\r\n卡号=7\r\n" + std::string(64, '\0')},

    // Cut short inside a line: an unfinished key or header is no key or
    // header, and stays.
    {"CutInsideKeyName", "[软件参数]\r\n卡", std::u16string(kDefault),
     "[软件参数]\r\n卡\r\n卡号=7\r\n"},
    {"CutInsideHeader", "[其他]\r\nx=1\r\n[软件参", std::u16string(kDefault),
     "[其他]\r\nx=1\r\n[软件参\r\n[软件参数]\r\n卡号=7\r\n"},
    {"CutAfterEquals", "[软件参数]\r\n卡号=", u"", "[软件参数]\r\n卡号=7"},
    // Cut inside a character: the bytes are no longer UTF-8, so the file is
    // read as GBK, where the UTF-8 names are other names. The write adds the
    // section in GBK and keeps the rest byte for byte.
    {"CutInsideCharacter", "[软件参数]\r\n卡号=123\r\n[其他]\r\n名=\xE5\x90",
     std::u16string(kDefault),
     "[软件参数]\r\n卡号=123\r\n[其他]\r\n名=\xE5\x90\r\n" + kGbkHeader + "\r\n" + kGbkKey +
         "=7\r\n"},

    // Odd line breaks: CR CR LF is two line breaks, the blank line between is
    // kept.
    {"CrCrLf", "[软件参数]\r\r\n卡号=5\r\r\n[其他]\r\r\n", u"5",
     "[软件参数]\r\r\n卡号=7\r\r\n[其他]\r\r\n"},
    {"LineBreaksOnly", "\r\n\n\r\r\n", std::u16string(kDefault),
     "\r\n\n\r\r\n[软件参数]\r\n卡号=7\r\n"},

    // Binary garbage around the section, in a GBK file: kept byte for byte.
    {"GarbageAroundGbkSection",
     test::Raw("\xFF\x80\x00\x81\r\n") + kGbkHeader + "\r\n" + kGbkKey + "=5\r\n" +
         test::Raw("\xFE\x00\x9F"),
     u"5",
     test::Raw("\xFF\x80\x00\x81\r\n") + kGbkHeader + "\r\n" + kGbkKey + "=7\r\n" +
         test::Raw("\xFE\x00\x9F")},
    // A UTF-16 byte order mark followed by garbage of whole code units.
    {"Utf16BomThenGarbage", test::Raw("\xFF\xFE\x00\xD8\x41\x00"), std::u16string(kDefault),
     test::Raw("\xFF\xFE\x00\xD8\x41\x00") + LeUnits(u"\r\n[软件参数]\r\n卡号=7\r\n")},

    // Huge lines: the value itself, a header that never closes, a line in the
    // section with no end.
    {"MegabyteValue", "[软件参数]\r\n卡号=" + Digits(1 << 20) + "\r\n[其他]\r\nx=1\r\n",
     Digits16(IniFile::MaxValueLength), "[软件参数]\r\n卡号=7\r\n[其他]\r\nx=1\r\n"},
    {"MegabyteUnclosedHeader", "[" + kMegabyte, std::u16string(kDefault),
     "[" + kMegabyte + "\r\n[软件参数]\r\n卡号=7\r\n"},
    {"MegabyteLineInSection", "[软件参数]\r\n" + kMegabyte, std::u16string(kDefault),
     "[软件参数]\r\n" + kMegabyte + "\r\n卡号=7\r\n"},
};

class DamageTable : public ::testing::TestWithParam<DamageCase> {
 protected:
  test::TempFolder folder_;
  const fs::path file_ = folder_.Path() / "Config.ini";
};

TEST_P(DamageTable, ReadsValueOrDefaultAndWritesWholeOrNothing) {
  const DamageCase& c = GetParam();
  test::WriteBytes(file_, c.before);
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), c.read);
  EXPECT_EQ(test::ReadBytes(file_), c.before) << "a read changed the file";

  if (c.after) {
    ini.WriteString(kSection, kKey, u"7");
    EXPECT_EQ(test::ReadBytes(file_), *c.after);
    EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), u"7");
  } else {
    EXPECT_THROW(ini.WriteString(kSection, kKey, u"7"), SettingsWriteError);
    EXPECT_EQ(test::ReadBytes(file_), c.before);
  }
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

INSTANTIATE_TEST_SUITE_P(Ini, DamageTable, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

class IniDamage : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  const fs::path file_ = folder_.Path() / "Config.ini";
};

// A file of line breaks up to just under the size limit: read whole, and the
// key added at its end as long as the file stays within the limit.
TEST_F(IniDamage, FileOfLineBreaksUpToTheLimit) {
  const std::string added = "[软件参数]\n卡号=7\n";
  const std::string before(IniFile::MaxFileBytes - added.size(), '\n');
  test::WriteBytes(file_, before);
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), kDefault);
  ini.WriteString(kSection, kKey, u"7");
  EXPECT_EQ(fs::file_size(file_), IniFile::MaxFileBytes);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), u"7");
  // One more code unit in the value would pass the limit: refused, kept.
  EXPECT_THROW(ini.WriteString(kSection, kKey, u"78"), SettingsWriteError);
  EXPECT_EQ(fs::file_size(file_), IniFile::MaxFileBytes);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), u"7");
}

// Many keys before the one looked for.
TEST_F(IniDamage, HundredThousandKeysBeforeTheKey) {
  std::string before = "[软件参数]\r\n";
  for (int i = 0; i < 100000; ++i) before += "k" + std::to_string(i) + "=v\r\n";
  test::WriteBytes(file_, before + "卡号=5\r\n");
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), u"5");
  ini.WriteString(kSection, kKey, u"7");
  EXPECT_EQ(test::ReadBytes(file_), before + "卡号=7\r\n");
}

#ifndef _WIN32
// Config.ini made a link to an endless device: it is not read (memory stays
// bounded) and not written through.
TEST_F(IniDamage, LinkToEndlessDeviceNeitherReadNorWritten) {
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    if (!fs::exists(device)) continue;
    fs::remove(file_);
    fs::create_symlink(device, file_);
    IniFile ini(file_);
    EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), kDefault) << device;
    EXPECT_THROW(ini.WriteString(kSection, kKey, u"7"), SettingsWriteError) << device;
    EXPECT_TRUE(fs::is_symlink(file_)) << device;
    EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"}) << device;
  }
}

// A link to itself: no read, no write, no hang.
TEST_F(IniDamage, LinkLoopNeitherReadNorWritten) {
  fs::create_symlink("Config.ini", file_);
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, kDefault), kDefault);
  EXPECT_THROW(ini.WriteString(kSection, kKey, u"7"), SettingsWriteError);
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}
#endif

// Another program reading the file while it is written sees the old content
// or the new one, whole, never a mix or a part.
TEST_F(IniDamage, ReaderNeverSeesAHalfWrittenFile) {
  const std::string padding = "[其他]\r\nx=" + std::string(256 * 1024, 'p') + "\r\n";
  const std::string one = padding + "[软件参数]\r\n卡号=1\r\n";
  const std::string two = padding + "[软件参数]\r\n卡号=2\r\n";
  test::WriteBytes(file_, one);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(file_, std::ios::binary);
      const std::string seen(std::istreambuf_iterator<char>(in), {});
      if (seen != one && seen != two) ++bad;
      ++reads;
    }
  });
  IniFile ini(file_);
  for (int i = 0; i < 20; ++i) ini.WriteString(kSection, kKey, i % 2 ? u"1" : u"2");
  // Let the reader see the last version at least once.
  const int seenBefore = reads;
  while (reads < seenBefore + 2) std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_EQ(test::ReadBytes(file_), one);
}

}  // namespace
}  // namespace lanxitong
