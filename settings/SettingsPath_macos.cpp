// The settings location on macOS: the executable from dyld, the user's
// settings folder under ~/Library/Preferences.
#include <mach-o/dyld.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "settings/SettingsPath.h"
#include "settings/SettingsPath_posix.h"

namespace lanxitong {

std::filesystem::path ExecutablePath() {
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
}

std::optional<std::filesystem::path> UserSettingsFolder() {
  const auto home = settings_posix::HomeFolder();
  if (!home) return std::nullopt;
  return *home / "Library" / "Preferences" / kProgramFolder;
}

}  // namespace lanxitong
