// The settings file in a folder that others may write to: a name swapped
// between the read and the replacement, links planted by another user, a
// member of the file's group writing it, and temporary files that crashed
// writes left behind.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

extern char** environ;

namespace lanxitong {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";
const std::string kContent = "; 设置\r\n[软件参数]\r\n卡号=1234\r\n";
const std::string kVictim = "[user]\nname = the victim's own file\n";

// Other users for the tests run as root: one that plants links, one that
// writes, and a group they may share. None needs an entry in /etc/passwd.
constexpr uid_t kPlanter = 65534;
constexpr uid_t kWriter = 1234;
constexpr gid_t kSharedGroup = 4321;

bool IsRoot() { return ::geteuid() == 0; }

std::set<std::string> Temporaries(const fs::path& folder, std::string_view name = "Config.ini") {
  std::set<std::string> found;
  for (const std::string& entry : test::Entries(folder)) {
    if (files::IsTemporaryName(entry, name)) found.insert(entry);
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
// Links in folders that others may write to, followed by root (the rule binds
// root as the kernel's does). The link Config.ini, or the folder link "app" on
// the way to it, leads to a file in a private folder.

struct SharedFolderCase {
  const char* name;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t linkOwner;
  bool folderLink;  // the link is a folder on the way, not Config.ini itself
  bool followed;
};

const SharedFolderCase kSharedFolderCases[] = {
    // A sticky, world-writable folder such as /tmp.
    {"StickyOthersLink", 01777, 0, kPlanter, false, false},
    {"StickyOthersFolderLink", 01777, 0, kPlanter, true, false},
    {"StickyOwnLink", 01777, 0, 0, false, true},
    {"StickyFolderOwnersLink", 01777, kPlanter, kPlanter, false, true},
    // Writable by others without the sticky bit: the kernel would follow,
    // but anyone could have planted the link.
    {"WorldWritableOthersLink", 0777, 0, kPlanter, false, false},
    {"StickyGroupWritableOthersLink", 01770, 0, kPlanter, false, false},
    // Writable by the folder's group: any member could have planted the link.
    {"GroupWritableOthersLink", 0775, 0, kPlanter, false, false},
    {"GroupWritableOthersFolderLink", 0770, 0, kPlanter, true, false},
    {"GroupWritableFolderOwnersLink", 0775, kPlanter, kPlanter, false, true},
    // Only the folder's owner writes it: a link there is the owner's choice.
    {"PrivateFolderOthersLink", 0755, 0, kPlanter, false, true},
    {"OthersPrivateFolderTheirLink", 0755, kPlanter, kPlanter, true, true},
};

TEST(FileTrust, LinksInSharedFolders) {
  if (!IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  for (const SharedFolderCase& c : kSharedFolderCases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path shared = folder.Path() / "shared", own = folder.Path() / "own";
    fs::create_directory(shared);
    fs::create_directory(own);
    Chmod(own, 0700);
    test::WriteBytes(own / "Config.ini", kVictim);
    fs::path path = shared / "Config.ini";
    if (c.folderLink) {
      fs::create_directory_symlink(own, shared / "app");
      Chown(shared / "app", c.linkOwner, c.linkOwner);
      path = shared / "app" / "Config.ini";
    } else {
      fs::create_symlink(own / "Config.ini", path);
      Chown(path, c.linkOwner, c.linkOwner);
    }
    Chown(shared, c.folderOwner, c.folderOwner);
    Chmod(shared, c.folderMode);

    IniFile ini(path);
    if (c.followed) {
      EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");  // no such key yet
      ini.WriteString(kSection, kKey, u"42");
      EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"42");
      EXPECT_EQ(test::ReadBytes(own / "Config.ini"), kVictim + "[软件参数]\n卡号=42\n");
    } else {
      test::WriteBytes(own / "Config.ini", kVictim + "[软件参数]\n卡号=7\n");
      // Neither read nor written through.
      EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");
      try {
        ini.WriteString(kSection, kKey, u"42");
        ADD_FAILURE() << "no exception";
      } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
      }
      EXPECT_EQ(test::ReadBytes(own / "Config.ini"), kVictim + "[软件参数]\n卡号=7\n");
    }
    EXPECT_TRUE(fs::is_symlink(c.folderLink ? shared / "app" : path));
    EXPECT_EQ(test::Entries(own), std::set<std::string>{"Config.ini"});
    EXPECT_EQ(test::Entries(shared), std::set<std::string>{c.folderLink ? "app" : "Config.ini"});
  }
}

// An access control list that lets one more user write a folder makes it as
// shared as a group-writable one: that user's link is not followed. (With
// named entries the group bits show the list's mask, which then grants write.)
void GrantWriteByAcl(const fs::path& folder, uid_t user) {
  // The kernel's form of system.posix_acl_access: a version, then entries
  // of tag, permissions and id, little-endian.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const Entry entries[] = {{0x01, 7, 0xFFFFFFFF},   // owner rwx
                           {0x02, 7, user},         // the named user rwx
                           {0x04, 5, 0xFFFFFFFF},   // owning group r-x
                           {0x10, 7, 0xFFFFFFFF},   // mask rwx
                           {0x20, 5, 0xFFFFFFFF}};  // others r-x
  std::string value(reinterpret_cast<const char*>(&version), sizeof version);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  if (::setxattr(folder.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
  }
}

TEST(FileTrust, AclWritableFolderIsShared) {
  if (!IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  test::TempFolder folder;
  const fs::path shared = folder.Path() / "shared", own = folder.Path() / "own";
  fs::create_directory(shared);
  fs::create_directory(own);
  Chmod(own, 0700);
  Chmod(shared, 0755);
  test::WriteBytes(own / "Config.ini", kVictim);
  const fs::path link = shared / "Config.ini";
  fs::create_symlink(own / "Config.ini", link);
  Chown(link, kPlanter, kPlanter);
  GrantWriteByAcl(shared, kPlanter);
  if (IsSkipped()) return;
  EXPECT_EQ(Lstat(shared).st_mode & 07777, 0775u) << "the mask shows in the group bits";

  IniFile ini(link);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"默认"), u"默认");
  EXPECT_THROW(ini.WriteString(kSection, kKey, u"42"), SettingsWriteError);
  EXPECT_EQ(test::ReadBytes(own / "Config.ini"), kVictim);
  EXPECT_TRUE(fs::is_symlink(link));
}

// ---------------------------------------------------------------------------
// As another user, through setpriv and a small program that writes once.

class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "running as another user needs root";
    for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
      if (::access(candidate, X_OK) == 0) setpriv_ = candidate;
    }
    if (setpriv_.empty()) GTEST_SKIP() << "no setpriv";
    // A copy that every user may run, wherever the build tree is.
    fs::permissions(tools_.Path(), fs::perms(0755));
    helper_ = tools_.Path() / "settings_write_helper";
    fs::copy_file(LANXITONG_WRITE_HELPER, helper_);
    fs::permissions(helper_, fs::perms(0755));
  }

  // Runs the helper with `args` as `uid`, group `gid` and `groups`; answers
  // its exit status. Skips the test when setpriv cannot run it at all.
  int RunHelper(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                const std::vector<std::string>& args) {
    std::vector<std::string> argv = {setpriv_, "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(gid)};
    if (groups.empty()) {
      argv.push_back("--clear-groups");
    } else {
      std::string list = "--groups=";
      for (gid_t g : groups) list += std::to_string(g) + (g == groups.back() ? "" : ",");
      argv.push_back(list);
    }
    argv.push_back(helper_.string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, setpriv_.c_str(), nullptr, nullptr, raw.data(), environ) != 0) {
      return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string setpriv_;
  test::TempFolder tools_;
  fs::path helper_;
  test::TempFolder folder_;
};

// A user's own file, and a link to it that another user planted in a sticky
// world-writable folder: the user's write does not go through it, and a link
// of the user's own there is followed.
TEST_F(AsAnotherUser, PlantedLinkInStickyFolderNotFollowed) {
  const fs::path shared = folder_.Path() / "tmp", home = folder_.Path() / "home";
  fs::create_directory(shared);
  Chmod(shared, 01777);
  fs::create_directory(home);
  Chown(home, kWriter, kWriter);
  Chmod(home, 0700);
  const fs::path victim = home / "authorized_keys";
  test::WriteBytes(victim, kVictim);
  Chown(victim, kWriter, kWriter);
  Chmod(victim, 0600);

  for (const uid_t linkOwner : {kPlanter, kWriter}) {
    SCOPED_TRACE("link owned by " + std::to_string(linkOwner));
    const fs::path link = shared / "Config.ini";
    fs::remove(link);
    fs::create_symlink(victim, link);
    Chown(link, linkOwner, linkOwner);
    const int status = RunHelper(kWriter, kWriter, {}, {link.string(), "42"});
    if (status < 0 || status > 2) GTEST_SKIP() << "setpriv could not run the helper: " << status;
    if (linkOwner == kPlanter) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(test::ReadBytes(victim), kVictim);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(test::ReadBytes(victim), kVictim + "[软件参数]\n卡号=42\n");
      test::WriteBytes(victim, kVictim);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::Entries(shared), std::set<std::string>{"Config.ini"});
    EXPECT_EQ(test::Entries(home), std::set<std::string>{"authorized_keys"});
  }
}

// A member of the file's group writes a file that someone else owns: the new
// file cannot keep the owner, but keeps the group and the permissions.
TEST_F(AsAnotherUser, GroupMemberKeepsGroupAndMode) {
  const fs::path app = folder_.Path() / "app", file = app / "Config.ini";
  fs::create_directory(app);
  Chown(app, 0, kSharedGroup);
  Chmod(app, 0770);  // no set-group-ID bit: new files would take the group anyway
  test::WriteBytes(file, kContent);
  Chown(file, kPlanter, kSharedGroup);
  Chmod(file, 0660);

  const int status = RunHelper(kWriter, kWriter, {kSharedGroup}, {file.string(), "42"});
  if (status < 0 || status > 2) GTEST_SKIP() << "setpriv could not run the helper: " << status;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::ReadBytes(file), "; 设置\r\n[软件参数]\r\n卡号=42\r\n");
  const struct stat st = Lstat(file);
  EXPECT_EQ(st.st_uid, kWriter);
  EXPECT_EQ(st.st_gid, kSharedGroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_TRUE(Temporaries(app).empty());

  // Not a member of the group: the file can be neither read nor written, and
  // the write is refused.
  Chmod(app, 0777);
  Chown(file, kPlanter, kSharedGroup);
  EXPECT_EQ(RunHelper(kWriter, kWriter, {}, {file.string(), "43"}), 1);
  EXPECT_EQ(test::ReadBytes(file), "; 设置\r\n[软件参数]\r\n卡号=42\r\n");
  EXPECT_TRUE(Temporaries(app).empty());
}

// Two members of a group that may write a folder: one plants a link to the
// other's private file, the other's write does not go through it.
TEST_F(AsAnotherUser, GroupMembersLinkNotFollowed) {
  const fs::path project = folder_.Path() / "project", home = folder_.Path() / "home";
  fs::create_directory(project);
  Chown(project, 0, kSharedGroup);
  Chmod(project, 0775);
  fs::create_directory(home);
  Chown(home, kWriter, kWriter);
  Chmod(home, 0700);
  const fs::path victim = home / "private.conf";
  test::WriteBytes(victim, kVictim);
  Chown(victim, kWriter, kWriter);
  Chmod(victim, 0600);
  const fs::path link = project / "Config.ini";
  fs::create_symlink(victim, link);
  Chown(link, kPlanter, kSharedGroup);

  const int status = RunHelper(kWriter, kWriter, {kSharedGroup}, {link.string(), "42"});
  if (status < 0 || status > 2) GTEST_SKIP() << "setpriv could not run the helper: " << status;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(test::ReadBytes(victim), kVictim);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::Entries(project), std::set<std::string>{"Config.ini"});
}

// Replacing a file that someone else owns makes the new file the writer's:
// the other owner's permissions are not copied onto it (a world-writable file
// would stay world-writable, now in the writer's name). They are kept where
// the file stays shared through its group: the writer is a member of the
// file's group and the group may write it; others then lose the right to
// write. A file of the writer's own keeps its permissions.
TEST_F(AsAnotherUser, OtherOwnersModeNotCopied) {
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool writerInGroup;
    gid_t groupAfter;
    mode_t modeAfter;
  };
  const Case cases[] = {
      {"stranger's world-writable file", kPlanter, kPlanter, 0777, false, kWriter, 0644},
      {"stranger's set-user-ID file", kPlanter, kPlanter, 04666, false, kWriter, 0644},
      {"stranger's file, writer in its group", kPlanter, kSharedGroup, 0666, true, kSharedGroup,
       0664},
      {"group's file, writer not in the group", kPlanter, kSharedGroup, 0666, false, kWriter, 0644},
      {"writer's own file", kWriter, kWriter, 0606, false, kWriter, 0606},
  };
  const fs::path app = folder_.Path() / "app", file = app / "Config.ini";
  fs::create_directory(app);
  Chmod(app, 0777);  // not sticky: anyone may replace any file here
  const mode_t previous = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(file, kContent);
    Chown(file, c.owner, c.group);
    Chmod(file, c.mode);
    std::vector<gid_t> groups;
    if (c.writerInGroup) groups.push_back(c.group);
    const int status = RunHelper(kWriter, kWriter, groups, {file.string(), "42"});
    if (status < 0 || status > 2) {
      ::umask(previous);
      GTEST_SKIP() << "setpriv could not run the helper: " << status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadBytes(file), "; 设置\r\n[软件参数]\r\n卡号=42\r\n");
    const struct stat st = Lstat(file);
    EXPECT_EQ(st.st_uid, kWriter);
    EXPECT_EQ(st.st_gid, c.groupAfter);
    EXPECT_EQ(st.st_mode & 07777, c.modeAfter) << std::oct << (st.st_mode & 07777);
    EXPECT_TRUE(Temporaries(app).empty());
  }
  ::umask(previous);
}

// Root writing a file of another user's keeps both owner and group.
TEST(FileTrust, RootKeepsOwnerAndGroup) {
  if (!IsRoot()) GTEST_SKIP() << "a file of another owner needs root";
  test::TempFolder folder;
  const fs::path file = folder.Path() / "Config.ini";
  test::WriteBytes(file, kContent);
  Chown(file, kPlanter, kSharedGroup);
  Chmod(file, 0640);
  IniFile(file).WriteString(kSection, kKey, u"42");
  const struct stat st = Lstat(file);
  EXPECT_EQ(st.st_uid, kPlanter);
  EXPECT_EQ(st.st_gid, kSharedGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// At no moment is the temporary file open to more than the final file will
// be: an existing file's owner bits alone until it has the file's mode (with
// no umask to narrow them), a new file's 0666 less the umask.
TEST(FileTrust, TemporaryNeverWiderThanTheFile) {
  test::TempFolder folder;
  const fs::path file = folder.Path() / "Config.ini";
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "existing 0640 file, umask 0" : "new file, umask 027");
    const mode_t previous = ::umask(existing ? 0 : 027);
    if (existing) {
      test::WriteBytes(file, kContent);
      Chmod(file, 0640);
    } else {
      fs::remove(file);
    }
    const mode_t final = 0640;
    int checked = 0;
    const bool done = files::ReplaceFileWhole(file, kNew, [&](files::WriteStep s) {
      if (s == files::WriteStep::kCreateTemporary) return true;
      for (const std::string& name : Temporaries(folder.Path())) {
        const mode_t mode = Lstat(folder.Path() / name).st_mode & 07777;
        EXPECT_EQ(mode & ~final, 0u) << name << std::oct << " mode " << mode;
        if (s != files::WriteStep::kSetPermissions) {
          EXPECT_EQ(mode, final) << name;
        }
        ++checked;
      }
      return true;
    });
    ::umask(previous);
    ASSERT_TRUE(done);
    EXPECT_EQ(checked, 4);
    EXPECT_EQ(Lstat(file).st_mode & 07777, final);
  }
}

// ---------------------------------------------------------------------------
// Temporary files that crashed writes left: the next write removes those of
// ours that are old enough, and nothing else.

struct Leftover {
  const char* name;
  std::function<void(const fs::path& path)> make;  // creates the entry at `path`
  bool old;
  bool removed;
};

void AFile(const fs::path& path) { test::WriteBytes(path, "[软件参数]\r\n卡号=9"); }

const char* const kTemporary = ".Config.ini.0123456789abcdef.tmp";

TEST(FileTrust, LeftoverTemporariesRemoved) {
  const Leftover leftovers[] = {
      {".Config.ini.0123456789abcdef.tmp", AFile, true, true},
      {".Config.ini.fedcba9876543210.tmp", AFile, true, true},
      // Young: it may belong to a write in progress in another process.
      {".Config.ini.1111111111111111.tmp", AFile, false, false},
      // Not exactly our pattern.
      {".Other.ini.0123456789abcdef.tmp", AFile, true, false},
      {".Config.ini.0123456789ABCDEF.tmp", AFile, true, false},
      {".Config.ini.0123456789abcde.tmp", AFile, true, false},
      {".Config.ini.0123456789abcdef.tmp~", AFile, true, false},
      {"Config.ini.0123456789abcdef.tmp", AFile, true, false},
      // Our name, but not a regular file.
      {".Config.ini.2222222222222222.tmp", [](const fs::path& p) { fs::create_directory(p); }, true,
       false},
      {".Config.ini.3333333333333333.tmp",
       [](const fs::path& p) { fs::create_symlink("target.ini", p); }, true, false},
      // The location probe's file, left by a run killed while it probed.
      {".Config.ini.0123456789abcdef.probe", AFile, true, true},
      {".Config.ini.4444444444444444.probe", AFile, false, false},
      {".Config.ini.0123456789abcdeF.probe", AFile, true, false},
      {".Config.ini.0123456789abcdef.probe.tmp", AFile, true, false},
      {".Config.ini.5555555555555555.probe",
       [](const fs::path& p) { fs::create_symlink("target.ini", p); }, true, false},
      {".Config.ini.6666666666666666.probe", [](const fs::path& p) { fs::create_directory(p); },
       true, false},
  };
  test::TempFolder folder;
  const fs::path& root = folder.Path();
  test::WriteBytes(root / "Config.ini", kContent);
  test::WriteBytes(root / "target.ini", kVictim);
  std::set<std::string> kept = {"Config.ini", "target.ini"};
  const struct timespec twoMinutesAgo = {::time(nullptr) - 120, 0};
  for (const Leftover& l : leftovers) {
    l.make(root / l.name);
    if (l.old) {
      const struct timespec times[2] = {twoMinutesAgo, twoMinutesAgo};
      ASSERT_EQ(::utimensat(AT_FDCWD, (root / l.name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    if (!l.removed) kept.insert(l.name);
  }
  IniFile(root / "Config.ini").WriteString(kSection, kKey, u"42");
  EXPECT_EQ(test::Entries(root), kept);
  EXPECT_EQ(test::ReadBytes(root / "target.ini"), kVictim);
  EXPECT_EQ(test::ReadBytes(root / "Config.ini"), "; 设置\r\n[软件参数]\r\n卡号=42\r\n");
}

// Another user's leftover of the same name is theirs: kept.
TEST(FileTrust, OthersLeftoverKept) {
  if (!IsRoot()) GTEST_SKIP() << "a file of another owner needs root";
  test::TempFolder folder;
  const std::string probe = ".Config.ini.0123456789abcdef.probe";
  for (const std::string& name : {std::string(kTemporary), probe}) {
    const fs::path leftover = folder.Path() / name;
    AFile(leftover);
    Chown(leftover, kPlanter, kPlanter);
    const struct timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  }
  IniFile(folder.Path() / "Config.ini").WriteString(kSection, kKey, u"42");
  EXPECT_EQ(test::Entries(folder.Path()), (std::set<std::string>{"Config.ini", kTemporary, probe}));
}

}  // namespace
}  // namespace lanxitong

#endif  // _WIN32
