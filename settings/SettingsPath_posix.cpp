// The settings location on POSIX systems: the home folder, the safe-folder
// rule for a portable copy's folder, and the making of the user's folder.
#include "settings/SettingsPath_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lanxitong/BuildSettings.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "settings/FileAccess.h"
#include "settings/SettingsPath.h"

namespace lanxitong {

namespace {

// Enough to walk a folder that the user may search but not list.
#ifdef O_PATH
constexpr int kWalk = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kWalk = kWalk;
#endif

}  // namespace

namespace settings_posix {

std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeFolder() {
  if (auto home = AbsoluteFromEnvironment("HOME")) return home;
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace settings_posix

bool MayKeepSettingsIn(const std::filesystem::path& folder) {
  return files::IsSafeFolderForWriting(folder);
}

std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location) {
  const std::filesystem::path folder = location.writePath.parent_path();
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return location.writePath;
  // Each missing folder from the top down, mode 0700, and only in a folder of
  // the user's own, held open from the check to the making.
  int parent = ::open(folder.is_absolute() ? "/" : ".", kWalk);
  for (const auto& part : folder.relative_path()) {
    if (parent < 0) break;
    const std::string name = part.native();
    int next = ::openat(parent, name.c_str(), kWalk);
    struct stat st {};
    if (next < 0 && errno == ENOENT && ::fstat(parent, &st) == 0 && st.st_uid == ::geteuid() &&
        (::mkdirat(parent, name.c_str(), 0700) == 0 || errno == EEXIST)) {
      next = ::openat(parent, name.c_str(), kWalk);
    }
    ::close(parent);
    parent = next;
  }
  if (parent >= 0) ::close(parent);
  return location.writePath;
}

std::filesystem::path InstalledProgramFolder() { return InstalledBinFolder; }

}  // namespace lanxitong
