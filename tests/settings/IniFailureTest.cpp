// Writes that cannot be done, files that fight back, and the file as the one
// place where the settings live (nothing is cached).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/FileAccess.h"
#include "settings/IniFile.h"
#include "tests/settings/TestFiles.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lanxitong {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";
const std::string kContent = "; 设置\r\n[软件参数]\r\n卡号=1234\r\n\r\n[其他]\nx=1";

class IniFailure : public ::testing::Test {
 protected:
  // The write raises SettingsWriteError with the full path in its message.
  static void ExpectWriteFails(const fs::path& path, std::u16string_view value = u"5678") {
    IniFile ini(path);
    try {
      ini.WriteString(kSection, kKey, value);
      ADD_FAILURE() << "no exception";
    } catch (const SettingsWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
  }

  test::TempFolder folder_;
  const fs::path file_ = folder_.Path() / "Config.ini";
};

TEST_F(IniFailure, CreatingTouchesNoFile) {
  const fs::path nowhere = folder_.Path() / "missing" / "Config.ini";
  const IniFile a(nowhere), b(folder_.Path());
  EXPECT_EQ(a.FileName(), nowhere);
  EXPECT_TRUE(test::Entries(folder_.Path()).empty());
}

TEST_F(IniFailure, PathIsDirectory) {
  fs::create_directory(file_);
  ExpectWriteFails(file_);
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(test::Entries(file_).empty());
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
  EXPECT_EQ(IniFile(file_).ReadString(kSection, kKey, u"默认"), u"默认");
}

TEST_F(IniFailure, FolderIsRegularFile) {
  const fs::path notFolder = folder_.Path() / "lanxitong";
  test::WriteBytes(notFolder, kContent);
  ExpectWriteFails(notFolder / "Config.ini");
  EXPECT_EQ(test::ReadBytes(notFolder), kContent);
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"lanxitong"});
  EXPECT_EQ(IniFile(notFolder / "Config.ini").ReadString(kSection, kKey, u"默认"), u"默认");
}

TEST_F(IniFailure, FolderMissing) {
  ExpectWriteFails(folder_.Path() / "gone" / "Config.ini");
  EXPECT_TRUE(test::Entries(folder_.Path()).empty());
}

TEST_F(IniFailure, MessageNamesFullPathInUtf8) {
  const fs::path folder = folder_.Path() / fs::path(u8"程序 文件夹");
  fs::create_directories(folder / "Config.ini");
  IniFile ini(folder / "Config.ini");
  try {
    ini.WriteString(kSection, kKey, u"1");
    ADD_FAILURE() << "no exception";
  } catch (const SettingsWriteError& e) {
    const std::u8string path = (folder / "Config.ini").u8string();
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + std::string(path.begin(), path.end()));
    EXPECT_NE(std::string(e.what()).find("/程序 文件夹/Config.ini"), std::string::npos);
  }
}

#ifndef _WIN32
bool IsRoot() { return ::geteuid() == 0; }

TEST_F(IniFailure, ReadOnlyFile) {
  if (IsRoot()) GTEST_SKIP() << "root writes a read-only file anyway; run as a normal user";
  test::WriteBytes(file_, kContent);
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder is writable, so a rename could replace the file: it must not.
  ExpectWriteFails(file_);
  EXPECT_EQ(test::ReadBytes(file_), kContent);
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
  EXPECT_EQ(IniFile(file_).ReadString(kSection, kKey, u""), u"1234");
}

TEST_F(IniFailure, ReadOnlyFolder) {
  if (IsRoot()) GTEST_SKIP() << "root writes into a read-only folder anyway; run as a normal user";
  const fs::path withFile = folder_.Path() / "with", without = folder_.Path() / "without";
  fs::create_directory(withFile);
  fs::create_directory(without);
  test::WriteBytes(withFile / "Config.ini", kContent);
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  fs::permissions(withFile, readOnly);
  fs::permissions(without, readOnly);

  // The start still reads; every write fails.
  EXPECT_EQ(IniFile(withFile / "Config.ini").ReadString(kSection, kKey, u""), u"1234");
  EXPECT_EQ(IniFile(without / "Config.ini").ReadString(kSection, kKey, u""), u"");
  ExpectWriteFails(withFile / "Config.ini");
  ExpectWriteFails(without / "Config.ini");
  EXPECT_EQ(test::ReadBytes(withFile / "Config.ini"), kContent);
  EXPECT_EQ(test::Entries(withFile), std::set<std::string>{"Config.ini"});
  EXPECT_TRUE(test::Entries(without).empty());
}

// A real failure in the middle of writing the new content (the process may
// write no more than 64 bytes to any file, as on a full disk): the old file
// stays whole and the temporary file goes.
TEST_F(IniFailure, FailureMidWriteKeepsOldFile) {
  test::WriteBytes(file_, kContent);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    IniFile(file_).WriteString(kSection, kKey, std::u16string(200, u'9'));
  } catch (const SettingsWriteError&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_TRUE(raised);
  EXPECT_EQ(test::ReadBytes(file_), kContent);
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

TEST_F(IniFailure, PermissionsKept) {
  test::WriteBytes(file_, kContent);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(file_, mode);
  IniFile(file_).WriteString(kSection, kKey, u"1");
  EXPECT_EQ(fs::status(file_).permissions(), mode);
}

TEST_F(IniFailure, SymbolicLinkFollowed) {
  const fs::path real = folder_.Path() / "real.ini";
  test::WriteBytes(real, kContent);
  fs::create_symlink("real.ini", file_);
  IniFile(file_).WriteString(kSection, kKey, u"42");
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(test::ReadBytes(real), "; 设置\r\n[软件参数]\r\n卡号=42\r\n\r\n[其他]\nx=1");
  EXPECT_EQ(test::Entries(folder_.Path()), (std::set<std::string>{"Config.ini", "real.ini"}));
}

TEST_F(IniFailure, DanglingSymbolicLinkRefused) {
  fs::create_symlink("nowhere.ini", file_);
  ExpectWriteFails(file_);
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

// A FIFO would block a reader forever: it is neither read nor replaced.
TEST_F(IniFailure, FifoNeitherReadNorReplaced) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  EXPECT_EQ(IniFile(file_).ReadString(kSection, kKey, u"默认"), u"默认");
  ExpectWriteFails(file_);
  EXPECT_TRUE(fs::is_fifo(file_));
}
#endif

// Every step of the replacement failing in turn: the old file (or no file)
// stays, and no temporary file is left. The temporary file sits beside the
// file it replaces.
TEST_F(IniFailure, FailureAtEachStepLeavesOldFileWhole) {
  const files::WriteStep steps[] = {files::WriteStep::kCreateTemporary,
                                    files::WriteStep::kSetPermissions, files::WriteStep::kWriteHalf,
                                    files::WriteStep::kFlush, files::WriteStep::kRename};
  const std::string replacement = "[软件参数]\r\n卡号=" + std::string(5000, '7') + "\r\n";
  for (const bool existing : {true, false}) {
    for (const files::WriteStep failing : steps) {
      SCOPED_TRACE(std::string(existing ? "existing file, " : "no file, ") + "step " +
                   std::to_string(static_cast<int>(failing)));
      if (existing) {
        test::WriteBytes(file_, kContent);
      } else {
        fs::remove(file_);
      }
      std::vector<std::set<std::string>> seen;
      const bool done = test::ReplaceWhole(file_, replacement, [&](files::WriteStep s) {
        seen.push_back(test::Entries(folder_.Path()));
        return s != failing;
      });
      EXPECT_FALSE(done);
      if (failing != files::WriteStep::kCreateTemporary) {
        // While it was written, at most one more file stood in the same
        // folder (none where the temporary file has no name until it is
        // complete).
        EXPECT_LE(seen.back().size(), existing ? 2u : 1u);
      }
      if (existing) {
        EXPECT_EQ(test::ReadBytes(file_), kContent);
        EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
      } else {
        EXPECT_TRUE(test::Entries(folder_.Path()).empty());
      }
    }
  }
  // And with no failure, the replacement is made.
  ASSERT_TRUE(test::ReplaceWhole(file_, replacement));
  EXPECT_EQ(test::ReadBytes(file_), replacement);
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

// Another program may change the file between two calls: each call sees the
// file as it is, and a write keeps the other program's lines.
TEST_F(IniFailure, NothingCachedBetweenCalls) {
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");
  ini.WriteString(kSection, kKey, u"1");
  test::WriteBytes(file_, "[其他]\r\nby=them\r\n[软件参数]\r\n卡号=2\r\n");
  EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"2");
  ini.WriteString(kSection, kKey, u"3");
  EXPECT_EQ(test::ReadBytes(file_), "[其他]\r\nby=them\r\n[软件参数]\r\n卡号=3\r\n");
  fs::remove(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");
}

// Files above the size limit are not loaded: the read answers the default and
// the write is refused, leaving the file alone. (Sparse, so nothing is
// really written to the disk.)
TEST_F(IniFailure, HundredMegabyteFileNotLoaded) {
  test::WriteBytes(file_, "[软件参数]\r\n卡号=1\r\n");
  fs::resize_file(file_, 100u << 20);
  EXPECT_EQ(IniFile(file_).ReadString(kSection, kKey, u"默认"), u"默认");
  ExpectWriteFails(file_);
  EXPECT_EQ(fs::file_size(file_), 100u << 20);
  EXPECT_EQ(test::Entries(folder_.Path()), std::set<std::string>{"Config.ini"});
}

TEST_F(IniFailure, SizeLimitBoundary) {
  const std::string head = "[软件参数]\r\n卡号=1\r\n";
  test::WriteBytes(file_, head);
  fs::resize_file(file_, IniFile::MaxFileBytes);
  IniFile ini(file_);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"1");
  // A value of the same length keeps the size; a longer one would grow the
  // file past what can be read back, and is refused.
  ini.WriteString(kSection, kKey, u"2");
  EXPECT_EQ(fs::file_size(file_), IniFile::MaxFileBytes);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"2");
  ExpectWriteFails(file_, u"22");
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"2");

  fs::resize_file(file_, IniFile::MaxFileBytes + 1);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");
  ExpectWriteFails(file_);
}

TEST_F(IniFailure, OneMegabyteLineKept) {
  const std::string before = "[其他]\r\nx=" + std::string(1 << 20, 'x') + "\n[软件参数]\r\n卡号=1";
  test::WriteBytes(file_, before);
  IniFile(file_).WriteString(kSection, kKey, u"2");
  EXPECT_EQ(test::ReadBytes(file_), before.substr(0, before.size() - 1) + "2");
}

}  // namespace
}  // namespace lanxitong
