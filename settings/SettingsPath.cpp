// The settings location's decision, the same on every system. What the
// system reports (the executable's path, the user's and the system's
// settings folders) and how a folder is probed and made live in the platform
// files: SettingsPath_posix.cpp with SettingsPath_linux.cpp or
// SettingsPath_macos.cpp, and SettingsPath_windows.cpp.
#include "settings/SettingsPath.h"

#include <lanxitong/BuildSettings.h>

#include <algorithm>
#include <system_error>

#include "settings/SettingsPathNames.h"

namespace lanxitong {

namespace {

using settings_names::kSettingsFileName;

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
// administrator's start value until that exists, from a file that only the
// user or root can have put there (files::IsTrustedFile): the first query
// copies the start value into the user's own file, so a file another user
// controls would hand that user the number the user starts from.
SettingsLocation InstalledLocation(const SettingsPlaces& places) {
  const std::filesystem::path own =
      places.userFolder ? *places.userFolder / kSettingsFileName : std::filesystem::path();
  if (places.userFolder && Exists(own)) return {own, own};
  for (const std::filesystem::path& system : places.systemFiles) {
    if (files::IsTrustedFile(system)) return {system, own};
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

}  // namespace

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  // Everything up to and including the last separator (on Windows also a
  // drive's colon, as in "C:prog.exe"), then the file name.
  return std::filesystem::path(executable).replace_filename(kSettingsFileName);
}

std::filesystem::path SettingsPath() { return SettingsPathFor(ExecutablePath()); }

files::FolderRule SettingsFolderRule(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path> userFolder = UserSettingsFolder();
  if (userFolder && file.parent_path() == *userFolder) return files::FolderRule::kUsersPrivate;
  const std::vector<std::filesystem::path> systemFiles = SystemSettingsFiles();
  if (std::find(systemFiles.begin(), systemFiles.end(), file) != systemFiles.end()) {
    return files::FolderRule::kTrustedPath;
  }
  return files::FolderRule::kAny;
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

}  // namespace lanxitong
