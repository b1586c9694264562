// The settings location on POSIX systems: the home folder, the probe of a
// folder, and the making of the user's settings folder.
#include "settings/SettingsPath_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <lanxitong/BuildSettings.h>

#include "settings/PathWalk_posix.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsPathNames.h"
#include "settings/TemporaryNames.h"

namespace lanxitong {

namespace {

constexpr int kProbeAttempts = 16;

}  // namespace

namespace settings_posix {

std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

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

}  // namespace settings_posix

bool CanCreateFileIn(const std::filesystem::path& folder) {
  using settings_names::kSettingsFileName;
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    const std::string name =
        files::ScratchName(kSettingsFileName, files::ScratchKind::kProbe, attempt);
    const std::filesystem::path probe = folder / name;
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      files::RemoveLeftovers(folder, kSettingsFileName);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location) {
  const std::filesystem::path folder = location.writePath.parent_path();
  if (folder.empty()) return location.writePath;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return location.writePath;
  // Each missing folder from the top down, mode 0700 as the XDG base
  // directory rules ask for a folder they make, and only in a folder of the
  // user's own, held open from the check to the making.
  files::Descriptor parent(
      ::open(folder.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto& part : folder.relative_path()) {
    if (parent.fd < 0) break;
    const std::string name = part.native();
    if (name.empty()) continue;
    files::Descriptor next(::openat(parent.fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (next.fd < 0 && errno == ENOENT) {
      struct stat st {};
      if (::fstat(parent.fd, &st) != 0 || st.st_uid != ::geteuid()) break;
      if (::mkdirat(parent.fd, name.c_str(), 0700) != 0 && errno != EEXIST) break;
      next = files::Descriptor(::openat(parent.fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    parent = std::move(next);
  }
  return location.writePath;
}

std::filesystem::path InstalledProgramFolder() { return InstalledBinFolder; }

}  // namespace lanxitong
