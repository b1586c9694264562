// The settings file on Windows: where it lives, and what happens to a write
// that Windows refuses (a read-only file, a file another program holds without
// sharing it), to names in Chinese and paths longer than MAX_PATH, and to a
// replacement that fails half-way. Windows builds only.
#include <windows.h>

#include <gtest/gtest.h>

#include <lanxitong/BuildSettings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "settings/FileAccess.h"
#include "settings/IniFile.h"
#include "settings/SettingsPath.h"

namespace fs = std::filesystem;

namespace lanxitong {
namespace {

const std::u16string kSection = u"软件参数";
const std::u16string kKey = u"卡号";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a UTF-16LE file with its byte order mark.
std::string Utf16LeWithMark(std::u16string_view text) {
  std::string bytes = "\xff\xfe";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xff);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Removes the tree at `path` (a file or a folder, given in the form that
// passes MAX_PATH: absolute, behind the prefix "\\?\"), read-only files too;
// the error of the first step that fails, or 0. The file functions themselves:
// the C++ library's remove_all fails on paths past MAX_PATH (seen under
// Wine 8 and 10, "No such file or directory").
DWORD RemoveLongTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileW(path.c_str()) ? 0 : GetLastError();
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    DWORD error = 0;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") error = RemoveLongTree(path + L"\\" + name);
    } while (!error && FindNextFileW(search, &entry));
    FindClose(search);
    if (error) return error;
  }
  return RemoveDirectoryW(path.c_str()) ? 0 : GetLastError();
}

// Removes the tree at `folder`, paths past MAX_PATH included: a folder left
// behind would fail the set-up of a later run that gets the same process id.
void RemoveTree(const fs::path& folder) {
  const DWORD error = RemoveLongTree(L"\\\\?\\" + fs::absolute(folder).wstring());
  ASSERT_EQ(error, 0u) << "cannot remove " << folder.string();
}

// A fresh folder under the temporary folder, removed afterwards.
class WindowsSettings : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("lanxitong-settings-" + std::to_string(GetCurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveTree(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { RemoveTree(folder_); }

  fs::path folder_;
};

// The message a refused write gives, with the full path of the file.
std::string WriteFailure(IniFile& ini, const std::u16string& value) {
  try {
    ini.WriteString(kSection, kKey, value);
  } catch (const SettingsWriteError& error) {
    return error.what();
  }
  return {};
}

TEST_F(WindowsSettings, UserFolderIsAppDataLanxitong) {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  ASSERT_NE(appData, nullptr);
  const auto folder = UserSettingsFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, fs::path(appData) / "lanxitong");
}

// The executable's folder takes no new files: the user's folder holds the file.
TEST_F(WindowsSettings, UnwritableExecutableFolderGoesToAppData) {
  const fs::path exe = folder_ / "portable" / "lanxitong.exe";
  const fs::path user = folder_ / "AppData" / "lanxitong";
  fs::create_directories(exe.parent_path());
  WriteBytes(exe, "");
  const SettingsLocation location =
      SettingsLocationFor({exe, user, {}}, [](const fs::path&) { return false; });
  EXPECT_EQ(location.writePath, user / "Config.ini");
  const SettingsLocation beside =
      SettingsLocationFor({exe, user, {}}, [](const fs::path&) { return true; });
  EXPECT_EQ(beside.writePath, exe.parent_path() / "Config.ini");
}

// An installed copy is the one in the folder the installer recorded: it keeps
// the file in %APPDATA%\lanxitong even where it could write beside itself (an
// administrator in Program Files). Any other copy is portable.
TEST_F(WindowsSettings, InstalledCopyIsTheRecordedFolder) {
  std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  for (const char c : std::string_view(WindowsRegistryKey)) key += static_cast<wchar_t>(c);
  HKEY entry = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &entry, nullptr),
            ERROR_SUCCESS);
  const fs::path installed = folder_ / "Program Files" / "lanxitong";
  fs::create_directories(installed);
  fs::create_directories(folder_ / "usb");
  WriteBytes(installed / "lanxitong.exe", "");
  WriteBytes(folder_ / "usb" / "lanxitong.exe", "");
  const std::wstring value = installed.wstring();
  ASSERT_EQ(RegSetValueExW(entry, L"InstallLocation", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  const fs::path recorded = InstalledProgramFolder();
  RegDeleteValueW(entry, L"InstallLocation");
  RegCloseKey(entry);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
  EXPECT_EQ(recorded, installed);
  EXPECT_EQ(InstalledProgramFolder(), fs::path());

  const fs::path user = folder_ / "AppData" / "lanxitong";
  const auto writable = [](const fs::path&) { return true; };
  const SettingsPlaces installedCopy{installed / "lanxitong.exe", user, installed};
  EXPECT_EQ(SettingsLocationFor(installedCopy, writable).writePath, user / "Config.ini");
  const SettingsPlaces portableCopy{folder_ / "usb" / "lanxitong.exe", user, installed};
  EXPECT_EQ(SettingsLocationFor(portableCopy, writable).writePath, folder_ / "usb" / "Config.ini");
}

// The probe that decides it: a real folder takes a file; a file, a missing
// folder and a folder whose name is taken by a file do not. No probe file stays.
TEST_F(WindowsSettings, ProbeOfTheExecutableFolder) {
  EXPECT_TRUE(MayKeepSettingsIn(folder_));
  WriteBytes(folder_ / "file", "x");
  EXPECT_FALSE(MayKeepSettingsIn(folder_ / "file"));
  EXPECT_FALSE(MayKeepSettingsIn(folder_ / "missing"));
  EXPECT_FALSE(MayKeepSettingsIn(folder_ / "file" / "below"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

// A read-only Config.ini is not replaced behind the user's back: the write
// fails naming the file, and the file keeps its bytes.
TEST_F(WindowsSettings, ReadOnlyFileRefusesTheWrite) {
  const fs::path file = folder_ / "Config.ini";
  const std::string before = "[软件参数]\r\n卡号=10000001\r\n";
  WriteBytes(file, before);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  IniFile ini(file);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"10000001");
  const std::string message = WriteFailure(ini, u"10000002");
  EXPECT_NE(message.find("Unable to write to "), std::string::npos) << message;
  EXPECT_NE(message.find(reinterpret_cast<const char*>(file.filename().u8string().c_str())),
            std::string::npos)
      << message;
  EXPECT_EQ(ReadBytes(file), before);
}

// A Config.ini that another program holds open without sharing it reads as
// the default and refuses the write; once let go, it is as it was.
TEST_F(WindowsSettings, FileHeldWithoutSharing) {
  const fs::path file = folder_ / "Config.ini";
  const std::string before = "[软件参数]\r\n卡号=10000001\r\n";
  WriteBytes(file, before);
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u"default"), u"default");
  EXPECT_FALSE(WriteFailure(ini, u"10000002").empty());
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"10000001");
  // No temporary file was left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

// Folder and file names in Chinese, and a path longer than MAX_PATH (260).
TEST_F(WindowsSettings, ChineseNamesAndLongPaths) {
  fs::path deep = folder_ / "澜溪通 设置";
  while (deep.wstring().size() <= 300) deep /= "很长的文件夹名称很长的文件夹名称";
  ASSERT_GT(deep.wstring().size(), static_cast<std::size_t>(MAX_PATH));
  std::error_code error;
  fs::create_directories(deep, error);
  ASSERT_FALSE(error) << error.message();
  for (const fs::path& file : {folder_ / "澜溪通 设置" / "配置.ini", deep / "Config.ini"}) {
    IniFile ini(file);
    ini.WriteString(kSection, kKey, u"10000001");
    EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"10000001") << file.u8string().size();
    ini.WriteString(kSection, kKey, u"10000002");
    EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"10000002");
  }
}

// The encodings Windows programs leave: UTF-16 with a byte order mark (what
// WritePrivateProfileStringW keeps in a Unicode file) and GBK (an ANSI file on
// a Chinese system). Both are read, and a write keeps the encoding.
TEST_F(WindowsSettings, Utf16AndGbkFilesKeepTheirEncoding) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"utf16le", Utf16LeWithMark(u"[软件参数]\r\n卡号=1\r\n"),
       Utf16LeWithMark(u"[软件参数]\r\n卡号=2\r\n")},
      {"gbk", "[\xc8\xed\xbc\xfe\xb2\xce\xca\xfd]\r\n\xbf\xa8\xba\xc5=1\r\n",
       "[\xc8\xed\xbc\xfe\xb2\xce\xca\xfd]\r\n\xbf\xa8\xba\xc5=2\r\n"},
  };
  for (const Case& c : cases) {
    const fs::path file = folder_ / (std::string(c.name) + ".ini");
    WriteBytes(file, c.before);
    IniFile ini(file);
    EXPECT_EQ(ini.ReadString(kSection, kKey, u""), u"1") << c.name;
    ini.WriteString(kSection, kKey, u"2");
    EXPECT_EQ(ReadBytes(file), c.after) << c.name;
  }
}

// Makes `bytes` the file's content through the whole replacement.
bool ReplaceWhole(const fs::path& file, const std::string& bytes,
                  const files::WriteStepHook& hook = {}) {
  return files::UpdateFileWhole(
      file, IniFile::MaxFileBytes, [&](const files::FileContent&) { return bytes; }, hook);
}

// A replacement that fails at any step leaves the old file whole and no
// temporary file beside it.
TEST_F(WindowsSettings, FailedReplacementLosesNothing) {
  const fs::path file = folder_ / "Config.ini";
  const std::string before = "[软件参数]\r\n卡号=10000001\r\n";
  for (const files::WriteStep failing :
       {files::WriteStep::kCreateTemporary, files::WriteStep::kSetPermissions,
        files::WriteStep::kWriteHalf, files::WriteStep::kFlush, files::WriteStep::kRename}) {
    WriteBytes(file, before);
    const bool written = ReplaceWhole(file, std::string(4096, 'x'),
                                      [failing](files::WriteStep step) { return step != failing; });
    EXPECT_FALSE(written) << static_cast<int>(failing);
    EXPECT_EQ(ReadBytes(file), before) << static_cast<int>(failing);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
    EXPECT_EQ(entries, 1u) << static_cast<int>(failing);
  }
  EXPECT_TRUE(ReplaceWhole(file, "new"));
  EXPECT_EQ(ReadBytes(file), "new");
}

}  // namespace
}  // namespace lanxitong
