#include "settings/SettingsPath.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#elif defined(__linux__)
#include <unistd.h>
#include <cerrno>
#else
#error "ExecutablePath: no way known to ask this system for the running executable"
#endif

#if !defined(_WIN32)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#endif

namespace lanxitong {

namespace {

// No path the system hands out is longer; a longer answer is a fault.
constexpr std::size_t kMaxPathLength = 1 << 16;

constexpr const char* kProgramFolder = "lanxitong";
constexpr const char* kSettingsFileName = "Config.ini";

// A name for the probe file of CanCreateFileIn that no other program uses;
// the attempt number keeps names apart when the random source repeats.
std::string ProbeName(int attempt) {
  std::uint64_t x = std::random_device{}();
  x = x << 32 ^ std::random_device{}();
  x ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  char name[48];
  std::snprintf(name, sizeof name, ".Config.ini.%016llx.probe", static_cast<unsigned long long>(x));
  return name;
}

constexpr int kProbeAttempts = 16;

#if !defined(_WIN32)
// A variable's value when it is set to an absolute path; the XDG base
// directory rules say to ignore a relative one.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

// $HOME, else the home folder of the user's account.
std::optional<std::filesystem::path> HomeFolder() {
  if (auto home = AbsoluteFromEnvironment("HOME")) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}
#endif

}  // namespace

std::filesystem::path ExecutablePath() {
#if defined(_WIN32)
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
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // answers the size needed
  std::string buffer(std::size_t{size} + 1, '\0');
  size = static_cast<std::uint32_t>(buffer.size());
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
    throw std::system_error(ENAMETOOLONG, std::generic_category(), "_NSGetExecutablePath");
  }
  buffer.resize(std::strlen(buffer.c_str()));
  // The answer may hold "." or ".." or a symbolic link; make it the real path.
  if (char* real = ::realpath(buffer.c_str(), nullptr)) {
    std::filesystem::path path(real);
    std::free(real);
    return path;
  }
  return std::filesystem::path(buffer).lexically_normal();
#else
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
    // readlink does not say when it cut the name; a full buffer may mean so.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= kMaxPathLength) {
      throw std::system_error(ENAMETOOLONG, std::generic_category(), "/proc/self/exe");
    }
    buffer.resize(buffer.size() * 2);
  }
#endif
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  // Everything up to and including the last separator (on Windows also a
  // drive's colon, as in "C:prog.exe"), then the file name.
  return std::filesystem::path(executable).replace_filename("Config.ini");
}

std::filesystem::path SettingsPath() { return SettingsPathFor(ExecutablePath()); }

std::optional<std::filesystem::path> UserSettingsFolder() {
#if defined(_WIN32)
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || appData[0] == L'\0') return std::nullopt;
  const std::filesystem::path folder(appData);
  if (!folder.is_absolute()) return std::nullopt;
  return folder / kProgramFolder;
#elif defined(__APPLE__)
  const auto home = HomeFolder();
  if (!home) return std::nullopt;
  return *home / "Library" / "Preferences" / kProgramFolder;
#else
  if (auto config = AbsoluteFromEnvironment("XDG_CONFIG_HOME")) return *config / kProgramFolder;
  const auto home = HomeFolder();
  if (!home) return std::nullopt;
  return *home / ".config" / kProgramFolder;
#endif
}

bool CanCreateFileIn(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    const std::filesystem::path probe = folder / ProbeName(attempt);
#if defined(_WIN32)
    // Removed by the system when the handle closes, even if this process dies.
    const HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
#else
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
#endif
  }
  return false;
}

SettingsLocation SettingsLocationFor(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& userFolder,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn) {
  const std::filesystem::path beside = SettingsPathFor(executable);
  if (!userFolder || canCreateIn(beside.parent_path().empty() ? "." : beside.parent_path())) {
    return {beside, beside};
  }
  const std::filesystem::path own = *userFolder / kSettingsFileName;
  std::error_code error;
  // The user's own file once it exists; until then an administrator's copy
  // beside the executable gives the value to start with.
  const bool ownExists = std::filesystem::exists(std::filesystem::symlink_status(own, error));
  const bool besideExists =
      !ownExists && std::filesystem::exists(std::filesystem::symlink_status(beside, error));
  return {besideExists ? beside : own, own};
}

SettingsLocation DecideSettingsLocation() {
  return SettingsLocationFor(ExecutablePath(), UserSettingsFolder());
}

std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location) {
  const std::filesystem::path folder = location.writePath.parent_path();
  if (folder.empty()) return location.writePath;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return location.writePath;
#if defined(_WIN32)
  std::filesystem::create_directories(folder, error);
#else
  // Each missing folder from the top down, mode 0700 as the XDG base
  // directory rules ask for a folder they make.
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) break;
  }
#endif
  return location.writePath;
}

}  // namespace lanxitong
