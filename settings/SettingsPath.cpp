// The settings location's decision, the same on every system; what the
// system reports lives in the platform files.
#include "settings/SettingsPath.h"

#include <system_error>

namespace lanxitong {

namespace {

// Is `executable` in the folder the programs are installed to? Compared as
// files, so that a link on the way (/bin to /usr/bin) makes no difference.
bool IsInstalledCopy(const std::filesystem::path& executable,
                     const std::filesystem::path& installedProgramFolder) {
  if (installedProgramFolder.empty()) return false;
  const std::filesystem::path folder = executable.parent_path();
  std::error_code error;
  return folder == installedProgramFolder ||
         (std::filesystem::equivalent(folder, installedProgramFolder, error) && !error);
}

}  // namespace

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  // Everything up to and including the last separator (on Windows also a
  // drive's colon, as in "C:prog.exe"), then the file name.
  return std::filesystem::path(executable).replace_filename(kSettingsFileName);
}

SettingsLocation SettingsLocationFor(
    const SettingsPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& mayKeepIn) {
  const std::filesystem::path beside = SettingsPathFor(places.executable);
  const std::filesystem::path own =
      places.userFolder ? *places.userFolder / kSettingsFileName : std::filesystem::path();
  std::filesystem::path file = own;
  if (!IsInstalledCopy(places.executable, places.installedProgramFolder) &&
      (!places.userFolder || mayKeepIn(beside.has_parent_path() ? beside.parent_path() : "."))) {
    file = beside;
  }
  return {file, file};
}

SettingsLocation DecideSettingsLocation(const std::filesystem::path& installedProgramFolder) {
  return SettingsLocationFor({ExecutablePath(), UserSettingsFolder(), installedProgramFolder});
}

}  // namespace lanxitong
