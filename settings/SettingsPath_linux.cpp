// The settings location on Linux and other systems of the XDG base directory
// rules: the executable from /proc, the user's and the system's settings
// folders from the XDG variables.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "settings/SettingsPath.h"
#include "settings/SettingsPathNames.h"
#include "settings/SettingsPath_posix.h"

namespace lanxitong {

namespace {

// No path the system hands out is longer; a longer answer is a fault.
constexpr std::size_t kMaxPathLength = 1 << 16;

}  // namespace

std::filesystem::path ExecutablePath() {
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
}

std::optional<std::filesystem::path> UserSettingsFolder() {
  using settings_names::kProgramFolder;
  if (auto config = settings_posix::AbsoluteFromEnvironment("XDG_CONFIG_HOME")) {
    return *config / kProgramFolder;
  }
  const auto home = settings_posix::HomeFolder();
  if (!home) return std::nullopt;
  return *home / ".config" / kProgramFolder;
}

std::vector<std::filesystem::path> SystemSettingsFiles() {
  using settings_names::kProgramFolder;
  using settings_names::kSettingsFileName;
  std::vector<std::filesystem::path> files;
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
  return files;
}

}  // namespace lanxitong
