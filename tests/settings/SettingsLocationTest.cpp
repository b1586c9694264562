// Where Config.ini lives: beside a portable copy when its folder is the
// user's own and nobody else may write it, otherwise in the user's settings
// folder. The decision is tested as logic with a stand-in rule, and for real
// as a normal user (CI runs as root) with the probe program copied into
// folders of the test's making.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "settings/SettingsPath.h"
#include "tests/settings/TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lanxitong {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteBytes;

constexpr char kIni[] = "[软件参数]\r\n卡号=111\r\n";

// --- the decision as logic ------------------------------------------------

// A portable copy keeps the file beside itself where the folder may keep
// settings, and in the user's folder otherwise; an installed copy (one running
// from the folder it was built to be installed to, reached by any path) keeps
// to the user's own file whatever its folder allows.
TEST(SettingsLocation, Decision) {
  TempFolder root;
  const fs::path bin = root.Path() / "usr" / "bin";
  const fs::path user = root.Path() / "user" / "lanxitong";
  fs::create_directories(bin);
  fs::create_directory_symlink(bin, root.Path() / "bin");
  const fs::path beside = bin / "Config.ini", own = user / "Config.ini";
  struct Case {
    const char* name;
    fs::path executable;
    fs::path installed;  // the compiled-in folder; empty: none
    bool mayKeep;        // the rule's answer for the executable's folder
    bool userFolderKnown;
    fs::path expected;
  };
  const Case cases[] = {
      {"portable, a folder that may keep settings", bin / "lanxitong", {}, true, true, beside},
      {"portable, a folder that may not", bin / "lanxitong", {}, false, true, own},
      {"portable, no user folder", bin / "lanxitong", {}, false, false, beside},
      {"installed elsewhere: portable", bin / "lanxitong", root.Path() / "other", true, true,
       beside},
      {"installed", bin / "lanxitong", bin, true, true, own},
      {"installed, started through a link to its folder", root.Path() / "bin" / "lanxitong", bin,
       true, true, own},
      {"installed, no user folder: nowhere to write", bin / "lanxitong", bin, true, false,
       fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fs::path> asked;
    SettingsPlaces places{c.executable, std::nullopt, c.installed};
    if (c.userFolderKnown) places.userFolder = user;
    const SettingsLocation location = SettingsLocationFor(places, [&](const fs::path& folder) {
      asked.push_back(folder);
      return c.mayKeep;
    });
    EXPECT_EQ(location.readPath, c.expected);
    EXPECT_EQ(location.writePath, c.expected);
    for (const fs::path& folder : asked) EXPECT_EQ(folder, c.executable.parent_path());
  }
}

TEST(SettingsLocation, InstalledProgramFolderIsCompiledIn) {
  EXPECT_EQ(InstalledProgramFolder(), fs::path(LANXITONG_INSTALL_FULL_BINDIR));
  EXPECT_TRUE(InstalledProgramFolder().is_absolute());
}

// The rule for a portable copy's folder, on the folder itself: the user's own
// and nobody else may write it. Root meets it as anyone does.
TEST(SettingsLocation, SafeFolderRule) {
  TempFolder top;
  struct Case {
    const char* name;
    fs::perms mode;
    bool mayKeep;
  };
  using P = fs::perms;
  const Case cases[] = {
      {"0755", P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
       true},
      {"0700", P::owner_all, true},
      {"group-writable 0775", P::owner_all | P::group_all | P::others_read | P::others_exec, false},
      {"writable by others 0707", P::owner_all | P::others_all, false},
      {"sticky 01755",
       P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec |
           P::sticky_bit,
       false},
      {"sticky and world-writable 01777", P::all | P::sticky_bit, false},
  };
  for (const Case& c : cases) {
    const fs::path folder = top.Path() / c.name;
    fs::create_directory(folder);
    fs::permissions(folder, c.mode);
    EXPECT_EQ(MayKeepSettingsIn(folder), c.mayKeep) << c.name;
    EXPECT_TRUE(test::Entries(folder).empty()) << c.name;
  }
  // Not a folder, or no folder at all.
  WriteBytes(top.Path() / "file", "x");
  EXPECT_FALSE(MayKeepSettingsIn(top.Path() / "file"));
  EXPECT_FALSE(MayKeepSettingsIn(top.Path() / "missing"));
#if !defined(_WIN32)
  if (::geteuid() == 0) {
    // Another user's folder.
    const fs::path theirs = top.Path() / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 1234, 1234), 0);
    EXPECT_FALSE(MayKeepSettingsIn(theirs));
  } else {
    // A folder of the user's own that the user may not write.
    const fs::path locked = top.Path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(MayKeepSettingsIn(locked));
  }
#endif
}

TEST(SettingsLocation, RunningProgramKeepsFileBesideItInASafeFolder) {
  const fs::path beside = SettingsPathFor(ExecutablePath());
  if (!MayKeepSettingsIn(beside.parent_path())) {
    GTEST_SKIP() << "the build folder may not keep settings: " << beside.parent_path();
  }
  const SettingsLocation location = DecideSettingsLocation(fs::path());
  EXPECT_EQ(location.readPath, beside);
  EXPECT_EQ(location.writePath, beside);
}

#if !defined(_WIN32) && !defined(__APPLE__)
// Sets or clears one variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocation, UserFolderFollowsXdgRules) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/lanxitong"},
      {nullptr, "/home/u", "/home/u/.config/lanxitong"},
      {"", "/home/u", "/home/u/.config/lanxitong"},
      // A relative XDG_CONFIG_HOME is invalid and ignored; so is a relative HOME.
      {"cfg", "/home/u", "/home/u/.config/lanxitong"},
      {"/澜溪 通/cfg", "/home/u", "/澜溪 通/cfg/lanxitong"},
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(UserSettingsFolder(), std::optional<fs::path>(c.expected))
        << (c.xdg ? c.xdg : "(unset)");
  }
  // With no usable HOME the account's home folder answers.
  ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", "relative");
  const auto folder = UserSettingsFolder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_absolute()) << *folder;
  EXPECT_EQ(folder->filename(), "lanxitong");
}

TEST(SettingsLocation, WriteCreatesPrivateFolders) {
  TempFolder root;
  const fs::path file = root.Path() / ".config" / "lanxitong" / "Config.ini";
  EXPECT_EQ(PrepareSettingsWrite({file, file}), file);
  for (const fs::path& folder : {file.parent_path(), file.parent_path().parent_path()}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_FALSE(fs::exists(file));  // the folder only; the file is the write's
  // A folder that cannot be made is left for the write to report.
  WriteBytes(root.Path() / "plain", "x");
  const fs::path blocked = root.Path() / "plain" / "lanxitong" / "Config.ini";
  EXPECT_EQ(PrepareSettingsWrite({blocked, blocked}), blocked);
  IniFile ini(blocked);
  try {
    ini.WriteString(u"软件参数", u"卡号", u"1");
    ADD_FAILURE() << "the write succeeded";
  } catch (const SettingsWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + blocked.string());
  }
}

// --- the decision as a normal user meets it -------------------------------

constexpr uid_t kNobody = 65534;

// Runs the probe program as a user that owns nothing but what the test gives
// it: as root through setpriv, otherwise as the current user.
class SettingsLocationAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::geteuid() == 0;
    if (root_ && std::system("setpriv --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "running as root without setpriv: cannot act as a normal user";
    }
    // The test's folders must be reachable for the other user.
    fs::permissions(top_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::create_directories(bin_);
    fs::copy_file(LANXITONG_LOCATION_PROBE, exe_);
  }
  void TearDown() override {
    // Give write access back so the folder can be removed.
    for (const fs::path& p : {bin_, home_, xdg_}) {
      std::error_code error;
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, error);
    }
  }

  // Makes `folder` (created when missing) writable for the user, or not.
  void Writable(const fs::path& folder, bool writable) {
    fs::create_directories(folder);
    if (root_) {
      ASSERT_EQ(::chown(folder.c_str(), writable ? kNobody : 0, writable ? kNobody : 0), 0);
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    } else {
      fs::permissions(
          folder, writable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
    }
  }

  // The probe's "name=value" lines. `xdg` empty: XDG_CONFIG_HOME unset.
  // `extraEnvironment_` and `probeOptions_` go into the command as they are;
  // with `asRoot_` the probe runs as root itself.
  std::map<std::string, std::string> Run(const std::string& xdg, const char* write = nullptr) {
    std::string command = "cd / && env -i HOME='" + home_.string() + "'";
    if (!xdg.empty()) command += " XDG_CONFIG_HOME='" + xdg + "'";
    command += extraEnvironment_;
    if (root_ && !asRoot_) {
      command += " setpriv --reuid=" + std::to_string(user_) + " --regid=" + std::to_string(user_) +
                 " --clear-groups";
    }
    command += " '" + exe_.string() + "'" + probeOptions_;
    if (write) command += std::string(" --write ") + write;
    command += " 2>&1";
    std::map<std::string, std::string> lines;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      const auto eq = line.find('=');
      lines[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    EXPECT_EQ(::pclose(out), 0) << command;
    return lines;
  }

  // The number in `file`, read by the bytes: the folder is the other user's,
  // which the settings rule would refuse to the test.
  std::string Saved(const fs::path& file) {
    const auto value = ini::FindValue(test::ReadBytes(file), u"软件参数", u"卡号");
    return value ? test::Utf8(*value) : "<none>";
  }

  TempFolder top_;
  bool root_ = false;
  bool asRoot_ = false;
  uid_t user_ = kNobody;  // the normal user the probe runs as (as root)
  std::string extraEnvironment_;
  std::string probeOptions_;
  fs::path bin_ = top_.Path() / "bin";
  fs::path exe_ = bin_ / "lanxitong";
  fs::path home_ = top_.Path() / "home";
  fs::path xdg_ = top_.Path() / "xdg";
};

TEST_F(SettingsLocationAsUser, WritableFolderKeepsFileBesideExecutable) {
  Writable(bin_, true);
  Writable(home_, true);
  auto out = Run(xdg_.string(), "222");
  EXPECT_EQ(out["read"], (bin_ / "Config.ini").string());
  EXPECT_EQ(out["write"], (bin_ / "Config.ini").string());
  EXPECT_EQ(out.count("written"), 1u) << out["error"];
  EXPECT_EQ(Saved(bin_ / "Config.ini"), "222");
  EXPECT_FALSE(fs::exists(xdg_));
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(SettingsLocationAsUser, LockedFolderUsesUserFolder) {
  struct Case {
    const char* name;
    std::string xdg;  // empty: unset
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", xdg_.string(), xdg_ / "lanxitong" / "Config.ini"},
      {"default ~/.config", "", home_ / ".config" / "lanxitong" / "Config.ini"},
      {"relative XDG_CONFIG_HOME ignored", "relative/xdg",
       home_ / ".config" / "lanxitong" / "Config.ini"},
  };
  Writable(bin_, false);
  for (const Case& c : cases) {
    fs::remove_all(home_);
    fs::remove_all(xdg_);
    Writable(home_, true);
    Writable(xdg_, true);
    auto first = Run(c.xdg);
    EXPECT_EQ(first["read"], c.expected.string()) << c.name;
    EXPECT_EQ(first["write"], c.expected.string()) << c.name;
    EXPECT_EQ(first["start"], "<none>") << c.name;
    EXPECT_FALSE(fs::exists(c.expected.parent_path())) << c.name << ": made before any write";

    auto written = Run(c.xdg, "222");
    EXPECT_EQ(written.count("written"), 1u) << c.name << ": " << written["error"];
    EXPECT_EQ(Saved(c.expected), "222") << c.name;
    EXPECT_EQ(fs::status(c.expected.parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all)
        << c.name;
    // A new file in the user's private folder is the user's alone.
    EXPECT_EQ(fs::status(c.expected).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << c.name;
    EXPECT_EQ(test::Entries(bin_), std::set<std::string>{"lanxitong"}) << c.name;

    EXPECT_EQ(Run(c.xdg)["start"], "222") << c.name << ": the next start";
  }
}

// A Config.ini beside a copy in a folder that may not keep settings is
// neither read nor written: the user starts from the own file.
TEST_F(SettingsLocationAsUser, FileBesideLockedFolderNotRead) {
  WriteBytes(bin_ / "Config.ini", kIni);
  Writable(bin_, false);
  Writable(home_, true);
  const fs::path own = home_ / ".config" / "lanxitong" / "Config.ini";

  auto first = Run("", "222");
  EXPECT_EQ(first["read"], own.string());
  EXPECT_EQ(first["write"], own.string());
  EXPECT_EQ(first["start"], "<none>");
  EXPECT_EQ(first.count("written"), 1u) << first["error"];
  EXPECT_EQ(Saved(own), "222");
  EXPECT_EQ(test::ReadBytes(bin_ / "Config.ini"), kIni);
  EXPECT_EQ(Run("")["start"], "222");
}

TEST_F(SettingsLocationAsUser, WriteErrorWhenNeitherPlaceCanBeWritten) {
  WriteBytes(bin_ / "Config.ini", kIni);
  Writable(bin_, false);
  Writable(home_, false);
  const fs::path own = home_ / ".config" / "lanxitong" / "Config.ini";
  auto out = Run("", "222");
  EXPECT_EQ(out["write"], own.string());
  EXPECT_EQ(out["start"], "<none>");
  EXPECT_EQ(out["error"], "Unable to write to " + own.string());
  EXPECT_TRUE(fs::is_empty(home_));
  EXPECT_EQ(test::ReadBytes(bin_ / "Config.ini"), kIni);
}
// --- the settings file among other users ------------------------------------

constexpr uid_t kStranger = 1234;

void Own(const fs::path& path, uid_t uid, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// The safe-folder rule as a normal user meets it: a portable copy in a
// sticky folder, in a group-writable folder, in a folder of another user's,
// or beside a link to the user's own file that another user planted, sends the
// number to the user's own folder, and every other file stays as it was: the
// copy's folder holds what it held, the link still leads to the user's file
// and that file is unchanged.
TEST_F(SettingsLocationAsUser, SharedFolderSendsNumberToUsersOwn) {
  if (!root_) GTEST_SKIP() << "other users' folders and files need root";
  const fs::path beside = bin_ / "Config.ini";
  const fs::path own = xdg_ / "lanxitong" / "Config.ini";
  const fs::path victim = home_ / "private.ini";
  const std::string victimBytes = "[软件参数]\r\n卡号=555\r\n";
  struct Case {
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    bool plantedLink;  // Config.ini: another user's link to the user's file
  };
  const Case cases[] = {
      {"a sticky folder open to all", 0, 01777, false},
      {"a sticky folder of the user's own", kNobody, 01755, false},
      {"a group-writable folder of the user's own", kNobody, 0775, false},
      {"a folder of another user's", kStranger, 0755, false},
      {"another user's link to the user's file, in a sticky folder", 0, 01777, true},
      {"another user's link to the user's file, in a world-writable folder", kNobody, 0777, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(xdg_);
    fs::remove_all(home_);
    Writable(home_, true);
    Writable(xdg_, true);
    WriteBytes(victim, victimBytes);
    Own(victim, kNobody, 0600);
    fs::remove(beside);
    if (c.plantedLink) {
      fs::create_symlink(victim, beside);
    } else {
      WriteBytes(beside, kIni);  // the user's own file, or another user's
    }
    Own(beside, c.plantedLink ? kStranger : c.folderOwner, 0644);
    Own(bin_, c.folderOwner, c.folderMode);

    auto out = Run(xdg_.string(), "222");
    EXPECT_EQ(out["read"], own.string());
    EXPECT_EQ(out["write"], own.string());
    EXPECT_EQ(out["start"], "<none>");
    EXPECT_EQ(out.count("written"), 1u) << out["error"];
    EXPECT_EQ(Saved(own), "222");
    EXPECT_EQ(test::Entries(bin_), (std::set<std::string>{"Config.ini", "lanxitong"}));
    if (c.plantedLink) {
      EXPECT_EQ(fs::read_symlink(beside), victim);
    } else {
      EXPECT_EQ(test::ReadBytes(beside), kIni);
    }
    EXPECT_EQ(test::ReadBytes(victim), victimBytes);
    EXPECT_EQ(test::Entries(home_), std::set<std::string>{"private.ini"});
    Own(bin_, 0, 0755);
  }
}

// The user's settings folder in a folder that others may write: a folder of
// that name that is not the user's own, or that others may write, is neither
// read nor written; the write fails with the usual error.
TEST_F(SettingsLocationAsUser, SettingsFolderNotTheUsersOwn) {
  if (!root_) GTEST_SKIP() << "another user's folder needs root";
  const fs::path folder = xdg_ / "lanxitong", file = folder / "Config.ini";
  const fs::path victim = home_ / "private.ini";
  const std::string victimBytes = "[软件参数]\r\n卡号=555\r\n";
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool link;  // Config.ini is the folder owner's link to the user's private file
    bool trusted;
  };
  const Case cases[] = {
      {"stranger's folder with a link", kStranger, 0755, true, false},
      {"stranger's open folder with a file", kStranger, 0777, false, false},
      {"own folder that the group may write", kNobody, 0770, false, false},
      {"own folder that others may write", kNobody, 0703, false, false},
      {"own private folder", kNobody, 0700, false, true},
  };
  Writable(bin_, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(xdg_);
    fs::remove_all(home_);
    Writable(home_, true);
    fs::create_directories(folder);
    Own(xdg_, 0, 01777);  // a shared folder such as /tmp
    WriteBytes(victim, victimBytes);
    Own(victim, kNobody, 0600);
    if (c.link) {
      fs::create_symlink(victim, file);
    } else {
      WriteBytes(file, "[软件参数]\r\n卡号=999\r\n");
      Own(file, c.owner, 0644);
    }
    Own(file, c.owner, 0644);
    Own(folder, c.owner, c.mode);

    auto out = Run(xdg_.string(), "222");
    EXPECT_EQ(out["read"], file.string());
    EXPECT_EQ(out["write"], file.string());
    if (c.trusted) {
      EXPECT_EQ(out["start"], "999");
      EXPECT_EQ(out.count("written"), 1u) << out["error"];
      EXPECT_EQ(Saved(file), "222");
    } else {
      EXPECT_EQ(out["start"], "<none>");
      EXPECT_EQ(out["error"], "Unable to write to " + file.string());
      if (!c.link) {
        EXPECT_EQ(Saved(file), "999");
      }
    }
    EXPECT_EQ(test::ReadBytes(victim), victimBytes);
    EXPECT_EQ(test::Entries(home_), std::set<std::string>{"private.ini"});
  }
}

// The installed copy, run as root and as a normal user: each keeps to its
// own file, even where it may write the program's folder; nothing beside the
// program is read and nothing lands there.
TEST_F(SettingsLocationAsUser, InstalledCopyKeepsToEachUsersFile) {
  if (!root_) GTEST_SKIP() << "running as root and as another user needs root";
  WriteBytes(bin_ / "Config.ini", kIni);  // an old file beside it: never read
  probeOptions_ = " --installed-bin '" + bin_.string() + "'";
  for (const bool asRoot : {true, false}) {
    SCOPED_TRACE(asRoot ? "root" : "a normal user who may write the program's folder");
    asRoot_ = asRoot;
    fs::remove_all(xdg_);
    fs::create_directories(xdg_);
    Own(xdg_, asRoot ? 0 : kNobody, 0700);
    Own(bin_, asRoot ? 0 : kNobody, 0755);
    const fs::path own = xdg_ / "lanxitong" / "Config.ini";

    auto first = Run(xdg_.string(), asRoot ? "444" : "222");
    EXPECT_EQ(first["read"], own.string());
    EXPECT_EQ(first["write"], own.string());
    EXPECT_EQ(first["start"], "<none>");
    EXPECT_EQ(first.count("written"), 1u) << first["error"];
    EXPECT_EQ(Saved(own), asRoot ? "444" : "222");
    EXPECT_EQ(test::Entries(bin_), (std::set<std::string>{"Config.ini", "lanxitong"}));
    EXPECT_EQ(test::ReadBytes(bin_ / "Config.ini"), kIni);
    EXPECT_EQ(Run(xdg_.string())["start"], asRoot ? "444" : "222");
  }
}

// The users the tests below run the probe as: root, and two normal users.
struct Runner {
  const char* name;
  bool root;
  uid_t uid;
};
constexpr Runner kRunners[] = {
    {"root", true, 0}, {"nobody", false, kNobody}, {"a second user", false, kStranger}};

// Preparing a write makes the user's settings folders only in a folder of the
// user's own: root running with another user's HOME (sudo -E, su -m) makes
// nothing in that user's home, which would leave the user a ~/.config of
// root's, mode 0700, that breaks every later write of the user's; a normal
// user makes nothing in a home that is another's, even where it may write.
TEST_F(SettingsLocationAsUser, FoldersMadeOnlyInTheUsersOwn) {
  if (!root_) GTEST_SKIP() << "other users' folders need root";
  probeOptions_ = " --installed-bin '" + bin_.string() + "'";
  struct Case {
    const char* name;
    std::size_t runner;  // in kRunners
    uid_t homeOwner;
    mode_t homeMode;
    bool configExists;  // ~/.config of the home's owner, mode 0755
    bool made;
  };
  const Case cases[] = {
      {"root with another user's HOME", 0, kNobody, 0755, false, false},
      {"root with another user's HOME and ~/.config", 0, kNobody, 0755, true, false},
      {"a user in another user's home open to all", 2, kNobody, 0777, false, false},
      {"root in its own home", 0, 0, 0700, false, true},
      {"a user in the user's own home", 1, kNobody, 0700, false, true},
      {"a second user in that user's own home", 2, kStranger, 0700, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runner& runner = kRunners[c.runner];
    asRoot_ = runner.root;
    user_ = runner.uid;
    fs::remove_all(home_);
    fs::create_directories(home_);
    const fs::path config = home_ / ".config";
    if (c.configExists) {
      fs::create_directory(config);
      Own(config, c.homeOwner, 0755);
    }
    Own(home_, c.homeOwner, c.homeMode);
    const fs::path own = config / "lanxitong" / "Config.ini";

    auto out = Run("", "222");
    EXPECT_EQ(out["write"], own.string());
    if (c.made) {
      EXPECT_EQ(out.count("written"), 1u) << out["error"];
      EXPECT_EQ(Saved(own), "222");
      struct stat st {};
      ASSERT_EQ(::stat(own.parent_path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, runner.uid);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(out["error"], "Unable to write to " + own.string());
      EXPECT_FALSE(fs::exists(own.parent_path()));
      EXPECT_EQ(fs::exists(config), c.configExists);
    }
  }
  // A home of the user's own that the user has not got yet is not made
  // either: its parent is root's.
  asRoot_ = false;
  user_ = kNobody;
  fs::remove_all(home_);
  auto out = Run("", "222");
  EXPECT_EQ(out["error"],
            "Unable to write to " + (home_ / ".config" / "lanxitong" / "Config.ini").string());
  EXPECT_FALSE(fs::exists(home_));
}

#endif

}  // namespace
}  // namespace lanxitong
