// The settings location on Windows: the executable from the module, the
// user's settings folder under %APPDATA%; the probe and the making of the
// folder with the Windows calls.
#include <windows.h>

#include <lanxitong/BuildSettings.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "settings/SettingsPath.h"

namespace lanxitong {

namespace {

// No path the system hands out is longer; a longer answer is a fault.
constexpr std::size_t kMaxPathLength = 1 << 16;

constexpr int kProbeAttempts = 16;

}  // namespace

std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "GetModuleFileNameW");
    }
    // A full buffer means the name was cut (the error code says so since
    // Vista, the count alone on older systems).
    if (n < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= kMaxPathLength) {
      throw std::system_error(ERROR_INSUFFICIENT_BUFFER, std::system_category(),
                              "GetModuleFileNameW");
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::filesystem::path> UserSettingsFolder() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || appData[0] == L'\0') return std::nullopt;
  const std::filesystem::path folder(appData);
  if (!folder.is_absolute()) return std::nullopt;
  return folder / kProgramFolder;
}

bool MayKeepSettingsIn(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    const std::filesystem::path probe =
        folder /
        (L".Config.ini." + std::to_wstring(GetTickCount64()) + L"." +
         std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(attempt) + L".probe");
    // Removed by the system when the handle closes, even if this process dies.
    const HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location) {
  const std::filesystem::path folder = location.writePath.parent_path();
  if (folder.empty()) return location.writePath;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return location.writePath;
  std::filesystem::create_directories(folder, error);
  return location.writePath;
}

// The installer records the folder it installed to in the program's
// uninstall entry (the 64-bit view of the registry, where a 64-bit program's
// entry lives). A copy running from there is the installed one.
std::filesystem::path InstalledProgramFolder() {
  std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  for (const char c : std::string_view(WindowsRegistryKey)) key += static_cast<wchar_t>(c);
  wchar_t buffer[4096];
  DWORD size = sizeof buffer;
  const LSTATUS status =
      RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"InstallLocation",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &size);
  if (status != ERROR_SUCCESS || buffer[0] == L'\0') return {};
  const std::filesystem::path folder(buffer);
  return folder.is_absolute() ? folder : std::filesystem::path();
}

}  // namespace lanxitong
