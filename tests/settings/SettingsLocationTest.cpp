// Where Config.ini lives: beside the executable when its folder takes new
// files, otherwise in the user's settings folder. The decision is tested as
// logic with a stand-in probe, and for real as a normal user (CI runs as root,
// whom no folder refuses) with the probe program copied into folders made
// writable or not for that user.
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

TEST(SettingsLocation, Decision) {
  TempFolder root;
  const fs::path bin = root.Path() / "bin";
  const fs::path user = root.Path() / "user" / "lanxitong";
  fs::create_directories(bin);
  const fs::path exe = bin / "lanxitong";
  const fs::path beside = bin / "Config.ini";
  const fs::path own = user / "Config.ini";

  struct Case {
    const char* name;
    bool binWritable;
    bool adminFile;  // a Config.ini beside the executable
    bool ownFile;    // the user's own Config.ini
    bool userFolderKnown;
    fs::path read;
    fs::path write;
  };
  const Case cases[] = {
      {"portable copy", true, false, false, true, beside, beside},
      {"portable copy with its file", true, true, true, true, beside, beside},
      {"installed, first run", false, false, false, true, own, own},
      {"installed, administrator's file seeds", false, true, false, true, beside, own},
      {"installed, own file wins", false, true, true, true, own, own},
      {"installed, no home folder", false, true, false, false, beside, beside},
  };
  for (const Case& c : cases) {
    fs::remove_all(user);
    fs::remove(beside);
    if (c.adminFile) WriteBytes(beside, kIni);
    if (c.ownFile) {
      fs::create_directories(user);
      WriteBytes(own, kIni);
    }
    fs::path probed;
    const SettingsLocation location =
        SettingsLocationFor(exe, c.userFolderKnown ? std::optional<fs::path>(user) : std::nullopt,
                            [&](const fs::path& folder) {
                              probed = folder;
                              return c.binWritable;
                            });
    EXPECT_EQ(location.readPath, c.read) << c.name;
    EXPECT_EQ(location.writePath, c.write) << c.name;
    if (c.userFolderKnown) {
      EXPECT_EQ(probed, bin) << c.name;
    }
  }
}

// An installed copy (one running from the folder it was built to be
// installed to) keeps to the user's own file whoever runs it and whatever
// its folder allows; the administrator's start value comes from the system
// settings folders, never from beside the executable.
TEST(SettingsLocation, InstalledCopyDecision) {
  TempFolder root;
  const fs::path bin = root.Path() / "usr" / "bin";
  const fs::path user = root.Path() / "user" / "lanxitong";
  const fs::path system1 = root.Path() / "etc1" / "lanxitong" / "Config.ini";
  const fs::path system2 = root.Path() / "etc2" / "lanxitong" / "Config.ini";
  fs::create_directories(bin);
  fs::create_directories(user);
  fs::create_directories(system1.parent_path());
  fs::create_directories(system2.parent_path());
  fs::create_directory_symlink(bin, root.Path() / "bin");
  const fs::path own = user / "Config.ini";
  WriteBytes(bin / "Config.ini", kIni);  // never read by an installed copy

  struct Case {
    const char* name;
    fs::path executable;
    fs::path installed;  // the compiled-in folder; empty: none
    bool ownFile, system1File, system2File, userFolderKnown;
    fs::path read, write;
  };
  const Case cases[] = {
      {"first run, no system file", bin / "lanxitong", bin, false, false, false, true, own, own},
      {"first run, system file seeds", bin / "lanxitong", bin, false, false, true, true, system2,
       own},
      {"the first system folder wins", bin / "lanxitong", bin, false, true, true, true, system1,
       own},
      {"own file wins", bin / "lanxitong", bin, true, true, true, true, own, own},
      {"started through a link to its folder", root.Path() / "bin" / "lanxitong", bin, false, false,
       false, true, own, own},
      {"no user folder: nowhere to write", bin / "lanxitong", bin, false, true, false, false,
       system1, fs::path()},
      // Anywhere else it is a portable copy: beside the executable.
      {"elsewhere", bin / "lanxitong", root.Path() / "other", false, true, false, true,
       bin / "Config.ini", bin / "Config.ini"},
      {"no compiled-in folder", bin / "lanxitong", fs::path(), false, true, false, true,
       bin / "Config.ini", bin / "Config.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(own);
    fs::remove(system1);
    fs::remove(system2);
    if (c.ownFile) WriteBytes(own, kIni);
    if (c.system1File) WriteBytes(system1, kIni);
    if (c.system2File) WriteBytes(system2, kIni);
    SettingsPlaces places;
    places.executable = c.executable;
    if (c.userFolderKnown) places.userFolder = user;
    places.installedProgramFolder = c.installed;
    places.systemFiles = {system1, system2};
    const SettingsLocation location =
        SettingsLocationFor(places, [](const fs::path&) { return true; });
    EXPECT_EQ(location.readPath, c.read);
    EXPECT_EQ(location.writePath, c.write);
  }
}

TEST(SettingsLocation, InstalledProgramFolderIsCompiledIn) {
  EXPECT_EQ(InstalledProgramFolder(), fs::path(LANXITONG_INSTALL_FULL_BINDIR));
  EXPECT_TRUE(InstalledProgramFolder().is_absolute());
}

TEST(SettingsLocation, ProbeLeavesNothingBehind) {
  TempFolder folder;
  EXPECT_TRUE(CanCreateFileIn(folder.Path()));
  EXPECT_TRUE(test::Entries(folder.Path()).empty());
  // A probe file that a run killed while probing left behind is removed
  // once it is old enough; a young one may be another run's probe.
  const std::string oldProbe = ".Config.ini.00000000000000aa.probe";
  const std::string youngProbe = ".Config.ini.00000000000000bb.probe";
  WriteBytes(folder.Path() / oldProbe, "");
  WriteBytes(folder.Path() / youngProbe, "");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  fs::last_write_time(folder.Path() / oldProbe, old);
  EXPECT_TRUE(CanCreateFileIn(folder.Path()));
  EXPECT_EQ(test::Entries(folder.Path()), std::set<std::string>{youngProbe});
  fs::remove(folder.Path() / youngProbe);
  // Not a folder, or no folder at all: no file can be made there.
  WriteBytes(folder.Path() / "file", "x");
  EXPECT_FALSE(CanCreateFileIn(folder.Path() / "file"));
  EXPECT_FALSE(CanCreateFileIn(folder.Path() / "missing"));
  EXPECT_EQ(test::Entries(folder.Path()), std::set<std::string>{"file"});
}

TEST(SettingsLocation, RunningProgramInWritableFolderKeepsFileBesideIt) {
  const SettingsLocation location = DecideSettingsLocation();
  EXPECT_EQ(location.readPath, SettingsPath());
  EXPECT_EQ(location.writePath, SettingsPath());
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

TEST(SettingsLocation, SystemFilesFollowXdgRules) {
  struct Case {
    const char* dirs;  // nullptr: unset
    std::vector<fs::path> expected;
  };
  const Case cases[] = {
      {nullptr, {"/etc/xdg/lanxitong/Config.ini"}},
      {"", {"/etc/xdg/lanxitong/Config.ini"}},
      {"/a:/b/c", {"/a/lanxitong/Config.ini", "/b/c/lanxitong/Config.ini"}},
      // Relative and empty entries are ignored.
      {"rel::/b:", {"/b/lanxitong/Config.ini"}},
      {"rel", {"/etc/xdg/lanxitong/Config.ini"}},
  };
  for (const Case& c : cases) {
    ScopedVariable dirs("XDG_CONFIG_DIRS", c.dirs);
    EXPECT_EQ(SystemSettingsFiles(), c.expected) << (c.dirs ? c.dirs : "(unset)");
  }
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

  std::string Saved(const fs::path& file) {
    return test::Utf8(IniFile(file).ReadString(u"软件参数", u"卡号", u"<none>"));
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

TEST_F(SettingsLocationAsUser, AdministratorsFileSeedsStartValue) {
  WriteBytes(bin_ / "Config.ini", kIni);
  Writable(bin_, false);
  Writable(home_, true);
  const fs::path own = home_ / ".config" / "lanxitong" / "Config.ini";

  auto first = Run("", "222");
  EXPECT_EQ(first["read"], (bin_ / "Config.ini").string());
  EXPECT_EQ(first["write"], own.string());
  EXPECT_EQ(first["start"], "111");
  EXPECT_EQ(first.count("written"), 1u) << first["error"];
  EXPECT_EQ(Saved(own), "222");
  EXPECT_EQ(test::ReadBytes(bin_ / "Config.ini"), kIni);  // the administrator's file is untouched

  auto next = Run("");
  EXPECT_EQ(next["read"], own.string());
  EXPECT_EQ(next["start"], "222");
}

TEST_F(SettingsLocationAsUser, WriteErrorWhenNeitherPlaceCanBeWritten) {
  WriteBytes(bin_ / "Config.ini", kIni);
  Writable(bin_, false);
  Writable(home_, false);
  const fs::path own = home_ / ".config" / "lanxitong" / "Config.ini";
  auto out = Run("", "222");
  EXPECT_EQ(out["write"], own.string());
  EXPECT_EQ(out["start"], "111");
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

// A folder that every user may write (a shared program folder): what another
// user put there under the settings file's name is neither read nor in the
// way. The user's own file beside the executable is kept.
TEST_F(SettingsLocationAsUser, StrangersEntryBesideExecutable) {
  if (!root_) GTEST_SKIP() << "another user's file needs root";
  const fs::path beside = bin_ / "Config.ini";
  const fs::path own = xdg_ / "lanxitong" / "Config.ini";
  const fs::path victim = home_ / "private.ini";
  struct Case {
    const char* name;
    std::function<void()> make;
    bool usersOwn;
  };
  const Case cases[] = {
      {"stranger's file", [&] { WriteBytes(beside, "[软件参数]\r\n卡号=999\r\n"); }, false},
      {"stranger's FIFO", [&] { ASSERT_EQ(::mkfifo(beside.c_str(), 0666), 0); }, false},
      {"stranger's folder", [&] { fs::create_directory(beside); }, false},
      {"stranger's link to the user's file", [&] { fs::create_symlink(victim, beside); }, false},
      {"the user's own file", [&] { WriteBytes(beside, "[软件参数]\r\n卡号=888\r\n"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(beside);
    fs::remove_all(xdg_);
    fs::create_directories(bin_);
    Own(bin_, 0, 01777);
    Writable(home_, true);
    Writable(xdg_, true);
    WriteBytes(victim, "[软件参数]\r\n卡号=555\r\n");
    Own(victim, kNobody, 0600);
    c.make();
    Own(beside, c.usersOwn ? kNobody : kStranger, 0666);

    auto out = Run(xdg_.string(), "222");
    const fs::path expected = c.usersOwn ? beside : own;
    EXPECT_EQ(out["read"], expected.string());
    EXPECT_EQ(out["write"], expected.string());
    EXPECT_EQ(out["start"], c.usersOwn ? "888" : "<none>");
    EXPECT_EQ(out.count("written"), 1u) << out["error"];
    EXPECT_EQ(Saved(expected), "222");
    EXPECT_EQ(test::Entries(bin_), (std::set<std::string>{"Config.ini", "lanxitong"}));
    EXPECT_EQ(test::ReadBytes(victim), "[软件参数]\r\n卡号=555\r\n");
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
// own file, even where it may write the program's folder; the start value
// comes from the system settings folders; nothing lands beside the program.
TEST_F(SettingsLocationAsUser, InstalledCopyKeepsToEachUsersFile) {
  if (!root_) GTEST_SKIP() << "running as root and as another user needs root";
  const fs::path system = top_.Path() / "etc" / "xdg";
  fs::create_directories(system / "lanxitong");
  WriteBytes(system / "lanxitong" / "Config.ini", "[软件参数]\r\n卡号=333\r\n");
  WriteBytes(bin_ / "Config.ini", kIni);  // an old file beside it: never read
  probeOptions_ = " --installed-bin '" + bin_.string() + "'";
  extraEnvironment_ =
      " XDG_CONFIG_DIRS='" + top_.Path().string() + "/missing:" + system.string() + "'";
  for (const bool asRoot : {true, false}) {
    SCOPED_TRACE(asRoot ? "root" : "a normal user who may write the program's folder");
    asRoot_ = asRoot;
    fs::remove_all(xdg_);
    fs::create_directories(xdg_);
    Own(xdg_, asRoot ? 0 : kNobody, 0700);
    Own(bin_, asRoot ? 0 : kNobody, 0755);
    const fs::path own = xdg_ / "lanxitong" / "Config.ini";

    auto first = Run(xdg_.string(), asRoot ? "444" : "222");
    EXPECT_EQ(first["read"], (system / "lanxitong" / "Config.ini").string());
    EXPECT_EQ(first["write"], own.string());
    EXPECT_EQ(first["start"], "333");
    EXPECT_EQ(first.count("written"), 1u) << first["error"];
    EXPECT_EQ(Saved(own), asRoot ? "444" : "222");
    EXPECT_EQ(test::Entries(bin_), (std::set<std::string>{"Config.ini", "lanxitong"}));
    EXPECT_EQ(test::ReadBytes(bin_ / "Config.ini"), kIni);

    auto next = Run(xdg_.string());
    EXPECT_EQ(next["read"], own.string());
    EXPECT_EQ(next["start"], asRoot ? "444" : "222");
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

// The installed copy takes its start value only from a system settings file
// that no one but the user and root can have put there or changed: the first
// query copies that value into the user's own file. A folder or a file of
// another user's, a folder others may write, or a link into another user's
// file gives no start value; the next system folder is still tried.
TEST_F(SettingsLocationAsUser, StartValueOnlyFromTrustedFiles) {
  if (!root_) GTEST_SKIP() << "other users' files need root";
  probeOptions_ = " --installed-bin '" + bin_.string() + "'";
  const fs::path etc = top_.Path() / "etc", folder = etc / "lanxitong",
                 file = folder / "Config.ini";
  const fs::path good = top_.Path() / "good", goodFile = good / "lanxitong" / "Config.ini";
  const fs::path victim = top_.Path() / "private" / "Config.ini";
  const std::string value = "[软件参数]\r\n卡号=333\r\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* start[3];   // per runner: root, nobody, the second user
    bool fallBack = false;  // a trusted second folder follows
  };
  const auto plain = [&](uid_t etcOwner, mode_t etcMode, uid_t owner, mode_t folderMode,
                         mode_t fileMode) {
    return [=, this] {
      WriteBytes(file, value);
      Own(file, owner, fileMode);
      Own(folder, owner, folderMode);
      Own(etc, etcOwner, etcMode);
    };
  };
  const Case cases[] = {
      {"root's folder and file", plain(0, 0755, 0, 0755, 0644), {"333", "333", "333"}},
      {"a sticky shared folder, root's entries",
       plain(0, 01777, 0, 0755, 0644),
       {"333", "333", "333"}},
      {"another user's folder and file",
       plain(0, 0755, kStranger, 0755, 0644),
       {"<none>", "<none>", "333"}},
      {"a world-writable folder with another user's lanxitong/",
       plain(0, 0777, kStranger, 0755, 0644),
       {"<none>", "<none>", "<none>"}},
      {"a world-writable folder with root's lanxitong/",
       plain(0, 0777, 0, 0755, 0644),
       {"<none>", "<none>", "<none>"}},
      {"a group-writable lanxitong/",
       plain(0, 0755, 0, 0775, 0644),
       {"<none>", "<none>", "<none>"}},
      {"a file others may write", plain(0, 0755, 0, 0755, 0666), {"<none>", "<none>", "<none>"}},
      {"a link in another user's folder to a third user's private file",
       [&] {
         WriteBytes(victim, "[软件参数]\r\n卡号=555\r\n");
         Own(victim, kNobody, 0600);
         fs::create_directories(folder);
         fs::create_symlink(victim, file);
         Own(file, kStranger, 0);
         Own(folder, kStranger, 0755);
       },
       {"<none>", "<none>", "<none>"}},
      {"root's link to root's file elsewhere",
       [&] {
         WriteBytes(victim, value);
         Own(victim, 0, 0644);
         fs::create_directories(folder);
         fs::create_symlink(victim, file);
       },
       {"333", "333", "333"}},
      {"another user's folder first, root's second",
       plain(0, 0755, kStranger, 0755, 0644),
       {"444", "444", "333"},
       true},
  };
  for (const Case& c : cases) {
    fs::remove_all(etc);
    fs::remove_all(good);
    fs::remove_all(victim.parent_path());
    fs::create_directories(folder);
    fs::create_directories(victim.parent_path());
    c.make();
    std::string dirs = etc.string();
    if (c.fallBack) {
      fs::create_directories(goodFile.parent_path());
      WriteBytes(goodFile, "[软件参数]\r\n卡号=444\r\n");
      dirs += ":" + good.string();
    }
    extraEnvironment_ = " XDG_CONFIG_DIRS='" + dirs + "'";
    for (std::size_t r = 0; r < std::size(kRunners); ++r) {
      SCOPED_TRACE(std::string(c.name) + ", as " + kRunners[r].name);
      asRoot_ = kRunners[r].root;
      user_ = kRunners[r].uid;
      fs::remove_all(xdg_);
      fs::create_directories(xdg_);
      Own(xdg_, kRunners[r].uid, 0700);
      auto out = Run(xdg_.string());
      const std::string start = c.start[r];
      EXPECT_EQ(out["start"], start);
      const fs::path own = xdg_ / "lanxitong" / "Config.ini";
      EXPECT_EQ(out["read"], (start == "<none>" ? own : start == "444" ? goodFile : file).string());
    }
  }
}
#endif

}  // namespace
}  // namespace lanxitong
