#include "settings/SettingsPath.h"

#include <lanxitong/BuildSettings.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "settings/TemporaryNames.h"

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

constexpr int kProbeAttempts = 16;

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Is `executable` in the folder the programs are installed to? Compared as
// files, so that a link on the way (/bin to /usr/bin) makes no difference.
bool IsInstalledCopy(const std::filesystem::path& executable,
                     const std::filesystem::path& installedProgramFolder) {
  if (installedProgramFolder.empty()) return false;
  const std::filesystem::path folder = executable.parent_path();
  if (folder == installedProgramFolder) return true;
  std::error_code error;
  return std::filesystem::equivalent(folder, installedProgramFolder, error) && !error;
}

// An installed copy: the user's own file, whoever runs it; the
// administrator's start value until that exists.
SettingsLocation InstalledLocation(const SettingsPlaces& places) {
  const std::filesystem::path own =
      places.userFolder ? *places.userFolder / kSettingsFileName : std::filesystem::path();
  if (places.userFolder && Exists(own)) return {own, own};
  for (const std::filesystem::path& system : places.systemFiles) {
    if (Exists(system)) return {system, own};
  }
  return {own, own};
}

// Any other copy.
SettingsLocation PortableLocation(
    const SettingsPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn) {
  const std::filesystem::path beside = SettingsPathFor(places.executable);
  if (!places.userFolder) return {beside, beside};
  // Beside the executable only when what stands there is the user's own: a
  // file, FIFO or folder of that name that another user put in a shared
  // folder would otherwise give the start value or block every write.
  const files::Ownership besideOwner = files::OwnershipOf(beside);
  const bool usable =
      besideOwner == files::Ownership::kNoFile || besideOwner == files::Ownership::kUsers;
  const std::filesystem::path folder = beside.parent_path().empty() ? "." : beside.parent_path();
  if (usable && canCreateIn(folder)) return {beside, beside};
  // The user's own file once it exists; until then a file beside the
  // executable gives the value to start with when the user or an
  // administrator put it there, never when another user did.
  const std::filesystem::path own = *places.userFolder / kSettingsFileName;
  const bool seeds =
      besideOwner == files::Ownership::kUsers || besideOwner == files::Ownership::kAdministrators;
  return {!Exists(own) && seeds ? beside : own, own};
}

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

std::vector<std::filesystem::path> SystemSettingsFiles() {
  std::vector<std::filesystem::path> files;
#if !defined(_WIN32) && !defined(__APPLE__)
  // Colon-separated; the XDG base directory rules ignore relative entries.
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  const std::string_view dirs = value ? value : "";
  std::size_t i = 0;
  while (i <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', i), dirs.size());
    const std::string_view entry = dirs.substr(i, end - i);
    if (!entry.empty() && entry.front() == '/') {
      files.push_back(std::filesystem::path(entry) / kProgramFolder / kSettingsFileName);
    }
    i = end + 1;
  }
  if (files.empty()) {
    files.push_back(std::filesystem::path("/etc/xdg") / kProgramFolder / kSettingsFileName);
  }
#endif
  return files;
}

std::filesystem::path InstalledProgramFolder() { return InstalledBinFolder; }

files::FolderRule SettingsFolderRule(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path> userFolder = UserSettingsFolder();
  return userFolder && file.parent_path() == *userFolder ? files::FolderRule::kUsersPrivate
                                                         : files::FolderRule::kAny;
}

bool CanCreateFileIn(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    const std::string name =
        files::ScratchName(kSettingsFileName, files::ScratchKind::kProbe, attempt);
    const std::filesystem::path probe = folder / name;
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
      files::RemoveLeftovers(folder, kSettingsFileName);
      return true;
    }
    if (errno != EEXIST) return false;
#endif
  }
  return false;
}

SettingsLocation SettingsLocationFor(
    const SettingsPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn) {
  if (IsInstalledCopy(places.executable, places.installedProgramFolder)) {
    return InstalledLocation(places);
  }
  return PortableLocation(places, canCreateIn);
}

SettingsLocation SettingsLocationFor(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& userFolder,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn) {
  return SettingsLocationFor(SettingsPlaces{executable, userFolder, {}, {}}, canCreateIn);
}

SettingsLocation DecideSettingsLocation() {
  return DecideSettingsLocation(InstalledProgramFolder());
}

SettingsLocation DecideSettingsLocation(const std::filesystem::path& installedProgramFolder) {
  return SettingsLocationFor(SettingsPlaces{ExecutablePath(), UserSettingsFolder(),
                                            installedProgramFolder, SystemSettingsFiles()});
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
