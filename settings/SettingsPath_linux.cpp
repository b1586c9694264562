// The settings location on Linux and other systems of the XDG base directory
// rules: the executable from /proc, the user's folder from the XDG variables.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "settings/SettingsPath.h"
#include "settings/SettingsPath_posix.h"

namespace lanxitong {

std::filesystem::path ExecutablePath() {
  // No path the system hands out is longer; a longer answer is a fault.
  constexpr std::size_t kMaxPathLength = 1 << 16;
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
  if (auto config = settings_posix::AbsoluteFromEnvironment("XDG_CONFIG_HOME")) {
    return *config / kProgramFolder;
  }
  const auto home = settings_posix::HomeFolder();
  if (!home) return std::nullopt;
  return *home / ".config" / kProgramFolder;
}

}  // namespace lanxitong
