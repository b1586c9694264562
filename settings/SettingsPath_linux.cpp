// The settings location on Linux and other systems of the XDG base directory
// rules: the executable from /proc, the user's folder from the XDG variables.
#include "settings/SettingsPath.h"
#include "settings/SettingsPath_posix.h"

namespace lanxitong {

std::filesystem::path ExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::optional<std::filesystem::path> UserSettingsFolder() {
  if (auto config = settings_posix::AbsoluteFromEnvironment("XDG_CONFIG_HOME")) {
    return *config / kProgramFolder;
  }
  const auto home = settings_posix::HomeFolder();
  if (!home) return std::nullopt;
  return *home / ".config" / kProgramFolder;
}

}  // namespace lanxitong
