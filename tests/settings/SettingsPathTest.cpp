// The settings path: Config.ini beside the running executable, wherever the
// program was started from.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/SettingsPath.h"
#include "tests/settings/TestFiles.h"

namespace lanxitong {
namespace {

namespace fs = std::filesystem;

struct PathCase {
  const char* executable;
  const char* expected;
};

TEST(SettingsPath, ForExecutable) {
  const PathCase cases[] = {
#ifdef _WIN32
      {"C:\\Program Files\\lanxitong\\lanxitong.exe", "C:\\Program Files\\lanxitong\\Config.ini"},
      {"C:lanxitong.exe", "C:Config.ini"},
      {"\\\\server\\share\\lanxitong.exe", "\\\\server\\share\\Config.ini"},
#endif
      {"/opt/lanxitong/bin/lanxitong", "/opt/lanxitong/bin/Config.ini"},
      {"/lanxitong", "/Config.ini"},
      {"/opt/澜溪 通/lanxitong", "/opt/澜溪 通/Config.ini"},
      {"/opt/lanxitong/lanxitong (deleted)", "/opt/lanxitong/Config.ini"},
      {"lanxitong", "Config.ini"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(SettingsPathFor(fs::path(c.executable)), fs::path(c.expected)) << c.executable;
  }
}

TEST(SettingsPath, ExecutableIsThisTestProgram) {
  const fs::path exe = ExecutablePath();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
  EXPECT_TRUE(fs::equivalent(exe, fs::path(LANXITONG_TEST_EXECUTABLE))) << exe;
  EXPECT_EQ(SettingsPathFor(ExecutablePath()), exe.parent_path() / "Config.ini");
}

// Started from another folder (a shortcut, a terminal elsewhere): the same
// file beside the executable, never one in the current directory.
TEST(SettingsPath, CurrentDirectoryPlaysNoPart) {
  const fs::path before = SettingsPathFor(ExecutablePath());
  const fs::path cwd = fs::current_path();
  test::TempFolder elsewhere;
  test::WriteBytes(elsewhere.Path() / "Config.ini", "[软件参数]\r\n卡号=1\r\n");
  fs::current_path(elsewhere.Path());
  const fs::path after = SettingsPathFor(ExecutablePath());
  fs::current_path(cwd);
  EXPECT_EQ(after, before);
  // (The same folder however the build wrote its path: under Wine the build
  // machine's /path is Z:\path.)
  EXPECT_TRUE(
      fs::equivalent(after.parent_path(), fs::path(LANXITONG_TEST_EXECUTABLE).parent_path()))
      << after;
  EXPECT_EQ(after.filename(), fs::path("Config.ini"));
}

}  // namespace
}  // namespace lanxitong
