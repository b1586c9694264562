// Where Config.ini lives: beside the executable when its folder takes new
// files, otherwise in the user's settings folder. The decision is tested as
// logic with a stand-in probe, and for real as a normal user (CI runs as root,
// whom no folder refuses) with the probe program copied into folders made
// writable or not for that user.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "tests/settings/TestFiles.h"

#if !defined(_WIN32)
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

TEST(SettingsLocation, ProbeLeavesNothingBehind) {
  TempFolder folder;
  EXPECT_TRUE(CanCreateFileIn(folder.Path()));
  EXPECT_TRUE(test::Entries(folder.Path()).empty());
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
  std::map<std::string, std::string> Run(const std::string& xdg, const char* write = nullptr) {
    std::string command = "cd / && env -i HOME='" + home_.string() + "'";
    if (!xdg.empty()) command += " XDG_CONFIG_HOME='" + xdg + "'";
    if (root_) {
      command += " setpriv --reuid=" + std::to_string(kNobody) +
                 " --regid=" + std::to_string(kNobody) + " --clear-groups";
    }
    command += " '" + exe_.string() + "'";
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
#endif

}  // namespace
}  // namespace lanxitong
