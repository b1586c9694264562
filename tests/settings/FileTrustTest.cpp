// The settings file and other hands: a name swapped between the read and the
// replacement, and the safe-folder rule (a folder that others may write, or
// that is not the user's own, is neither read nor written, nor is a link into
// one followed).
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/FileAccess.h"
#include "settings/IniFile.h"
#include "tests/settings/TestFiles.h"

namespace lanxitong {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";
const std::string kContent = "; 设置\r\n[软件参数]\r\n卡号=1234\r\n";
const std::string kVictim = "[user]\nname = the victim's own file\n";

// Another user, for the tests run as root; it needs no entry in /etc/passwd.
constexpr uid_t kStranger = 1234;

bool IsRoot() { return ::geteuid() == 0; }

std::set<std::string> Temporaries(const fs::path& folder) {
  std::set<std::string> found;
  for (const std::string& entry : test::Entries(folder)) {
    if (entry.rfind(".Config.ini.", 0) == 0) found.insert(entry);
  }
  return found;
}

struct stat Lstat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

void Chown(const fs::path& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path << ": " << std::strerror(errno);
}

void Chmod(const fs::path& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

// ---------------------------------------------------------------------------
// The name changes between the read and the replacement. The hook runs the
// change at each step in turn, so every moment between the read and the
// rename is covered without any timing.

struct Swap {
  const char* name;
  bool fileAtStart;  // a/Config.ini exists when the write begins
  std::function<void(const fs::path& root)> change;
  bool written;
  // After the write: relative path and content, or "-> target" for a link,
  // or "" for nothing there.
  std::vector<std::pair<std::string, std::string>> after;
};

const std::string kNew = "[软件参数]\r\n卡号=new\r\n";

const Swap kSwaps[] = {
    {"FileSwappedForLinkToAnotherFile",
     true,
     [](const fs::path& root) {
       fs::remove(root / "a/Config.ini");
       fs::create_symlink(root / "victim.ini", root / "a/Config.ini");
     },
     false,
     {{"victim.ini", kVictim}, {"a/Config.ini", "-> " + std::string("victim.ini")}}},
    {"FileSwappedForAnotherFile",
     true,
     [](const fs::path& root) {
       test::WriteBytes(root / "a/theirs", "theirs");
       fs::rename(root / "a/theirs", root / "a/Config.ini");
     },
     false,
     {{"a/Config.ini", "theirs"}, {"victim.ini", kVictim}}},
    {"FileRemoved",
     true,
     [](const fs::path& root) { fs::remove(root / "a/Config.ini"); },
     false,
     {{"a/Config.ini", ""}}},
    // The folder was opened once: the write goes to the file that was read.
    {"FolderLinkRetargeted",
     true,
     [](const fs::path& root) {
       fs::remove(root / "app");
       fs::create_directory_symlink("b", root / "app");
     },
     true,
     {{"a/Config.ini", kNew}, {"b/Config.ini", kVictim}}},
    {"FolderMovedAndReplaced",
     true,
     [](const fs::path& root) {
       fs::rename(root / "a", root / "moved");
       fs::create_directory(root / "a");
       test::WriteBytes(root / "a/Config.ini", "theirs");
     },
     true,
     {{"moved/Config.ini", kNew}, {"a/Config.ini", "theirs"}}},
    {"NewFileLinkPlanted",
     false,
     [](const fs::path& root) { fs::create_symlink(root / "victim.ini", root / "a/Config.ini"); },
     false,
     {{"victim.ini", kVictim}, {"a/Config.ini", "-> " + std::string("victim.ini")}}},
    {"NewFileCreatedMeanwhile",
     false,
     [](const fs::path& root) { test::WriteBytes(root / "a/Config.ini", "theirs"); },
     false,
     {{"a/Config.ini", "theirs"}}},
};

TEST(FileTrust, NameChangedBetweenReadAndReplacement) {
  const files::WriteStep steps[] = {files::WriteStep::kCreateTemporary,
                                    files::WriteStep::kSetPermissions, files::WriteStep::kWriteHalf,
                                    files::WriteStep::kFlush, files::WriteStep::kRename};
  for (const Swap& swap : kSwaps) {
    for (const files::WriteStep at : steps) {
      SCOPED_TRACE(std::string(swap.name) + ", before step " +
                   std::to_string(static_cast<int>(at)));
      test::TempFolder folder;
      const fs::path& root = folder.Path();
      fs::create_directory(root / "a");
      fs::create_directory(root / "b");
      Chmod(root / "a", 0755);  // folders the rule allows, whatever the umask
      Chmod(root / "b", 0755);
      fs::create_directory_symlink("a", root / "app");
      if (swap.fileAtStart) test::WriteBytes(root / "a/Config.ini", kContent);
      test::WriteBytes(root / "b/Config.ini", kVictim);
      test::WriteBytes(root / "victim.ini", kVictim);

      std::optional<std::string> seen;
      const bool done = files::UpdateFileWhole(
          root / "app/Config.ini", IniFile::MaxFileBytes,
          [&](const files::FileContent& content) -> std::optional<std::string> {
            seen = content.bytes;
            return kNew;
          },
          [&](files::WriteStep s) {
            if (s == at) swap.change(root);
            return true;
          });
      EXPECT_EQ(seen, swap.fileAtStart ? kContent : "");
      EXPECT_EQ(done, swap.written);
      for (const auto& [relative, expected] : swap.after) {
        const fs::path path = root / relative;
        if (expected.empty()) {
          EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << relative;
        } else if (expected.rfind("-> ", 0) == 0) {
          ASSERT_TRUE(fs::is_symlink(path)) << relative;
          EXPECT_EQ(fs::read_symlink(path).filename(), expected.substr(3)) << relative;
        } else {
          EXPECT_EQ(test::ReadBytes(path), expected) << relative;
        }
      }
      for (const char* sub : {"a", "b", "moved"}) {
        if (fs::exists(root / sub)) {
          EXPECT_TRUE(Temporaries(root / sub).empty()) << sub;
        }
      }
    }
  }
}

// Through IniFile: the same swap seen as the user sees it, the usual error
// and the file left as it was. (A link the user made in a private folder is
// followed when it is there from the start; see SymbolicLinkFollowed.)
TEST(FileTrust, RefusedSwapIsTheUsualWriteError) {
  test::TempFolder folder;
  const fs::path file = folder.Path() / "Config.ini";
  test::WriteBytes(file, kContent);
  test::WriteBytes(folder.Path() / "victim.ini", kVictim);
  const bool done = files::UpdateFileWhole(
      file, IniFile::MaxFileBytes, [](const files::FileContent&) { return kNew; },
      [&](files::WriteStep s) {
        if (s == files::WriteStep::kRename) {
          fs::remove(file);
          fs::create_symlink("victim.ini", file);
        }
        return true;
      });
  EXPECT_FALSE(done);
  EXPECT_EQ(test::ReadBytes(folder.Path() / "victim.ini"), kVictim);
  EXPECT_EQ(test::Entries(folder.Path()), (std::set<std::string>{"Config.ini", "victim.ini"}));
}

// ---------------------------------------------------------------------------
// The safe-folder rule, on the file itself: in a folder that is not the
// user's own, or that anyone else may write, the file reads as the default and
// a write is refused, the file untouched. A link in the user's own folder is
// followed only to a file in a folder that meets the rule too. Root meets the
// rule as anyone does: it checks owners and bits, not what the system allows.
TEST(FileTrust, SafeFolderRule) {
  struct Case {
    const char* name;
    mode_t mode;           // of the folder that holds the file
    bool strangersFolder;  // that folder is another user's (needs root)
    bool safe;
  };
  const Case cases[] = {
      {"the user's own 0755", 0755, false, true},
      {"the user's own 0700", 0700, false, true},
      {"group-writable", 0775, false, false},
      {"writable by others", 0757, false, false},
      {"sticky", 01755, false, false},
      {"sticky and world-writable, as /tmp", 01777, false, false},
      {"another user's 0755", 0755, true, false},
  };
  for (const Case& c : cases) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughLink ? ", through the user's link" : ""));
      if (c.strangersFolder && !IsRoot()) continue;  // another user's folder needs root
      test::TempFolder top;
      const fs::path folder = top.Path() / "folder", own = top.Path() / "own";
      fs::create_directory(folder);
      fs::create_directory(own);
      Chmod(own, 0755);
      const fs::path file = folder / "Config.ini";
      test::WriteBytes(file, kContent);
      if (c.strangersFolder) Chown(folder, kStranger, kStranger);
      Chmod(folder, c.mode);
      // Through a link in a safe folder of the user's own, to the file.
      const fs::path path = throughLink ? own / "Config.ini" : file;
      if (throughLink) fs::create_symlink(file, path);

      EXPECT_EQ(IniFile(path).ReadString(kSection, kKey, u"默认"), c.safe ? u"1234" : u"默认");
      bool written = true;
      try {
        IniFile(path).WriteString(kSection, kKey, u"42");
      } catch (const SettingsWriteError& e) {
        written = false;
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
      }
      EXPECT_EQ(written, c.safe);
      EXPECT_EQ(test::ReadBytes(file), c.safe ? "; 设置\r\n[软件参数]\r\n卡号=42\r\n" : kContent);
      EXPECT_EQ(test::Entries(folder), std::set<std::string>{"Config.ini"});
      if (throughLink) {
        EXPECT_TRUE(fs::is_symlink(path));
      }
      Chmod(folder, 0755);
    }
  }
}

// A new file is the user's alone; a file of the user's own keeps its mode.
TEST(FileTrust, NewFilePrivateExistingKeepsMode) {
  test::TempFolder folder;
  const fs::path file = folder.Path() / "Config.ini";
  IniFile(file).WriteString(kSection, kKey, u"1");
  EXPECT_EQ(Lstat(file).st_mode & 07777, 0600u);
  Chmod(file, 0640);
  IniFile(file).WriteString(kSection, kKey, u"2");
  EXPECT_EQ(Lstat(file).st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace lanxitong

#endif  // _WIN32
