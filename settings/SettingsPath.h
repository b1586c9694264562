// Where the settings file Config.ini lives.
//
// Beside the executable wherever the user can write there (a portable copy,
// an unpacked archive, a build tree); otherwise in the user's own settings
// folder, since an installed copy sits in a folder only an administrator may
// change. The choice is made once per run and holds for every read and write.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace lanxitong {

// Full path of the running executable, as the operating system reports it.
std::filesystem::path ExecutablePath();

// "Config.ini" in the folder of the given executable.
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

// "Config.ini" beside the running executable; the current directory plays no part.
std::filesystem::path SettingsPath();

// This program's folder among the user's settings, by the platform's rule:
// $XDG_CONFIG_HOME/lanxitong (else ~/.config/lanxitong) on Linux and other
// Unix systems, %APPDATA%\lanxitong on Windows, ~/Library/Preferences/lanxitong
// on macOS. Empty when the system names no such folder (no home folder).
std::optional<std::filesystem::path> UserSettingsFolder();

// True when a new file can be made in `folder` now: an exclusive temporary
// file is created there and removed again. A real attempt, since permission
// bits do not tell (root, access control lists, read-only mounts).
bool CanCreateFileIn(const std::filesystem::path& folder);

// The settings file of one run: the file the window starts from and the file
// each query writes. They differ only before the first write of a user whose
// administrator left a Config.ini beside an executable the user cannot change.
struct SettingsLocation {
  std::filesystem::path readPath;
  std::filesystem::path writePath;
};

// The decision for `executable`: Config.ini beside it when `canCreateIn` says
// its folder takes new files (the settings file is replaced through a new file
// beside it, so a writable Config.ini in a locked folder does not count);
// otherwise Config.ini in `userFolder`, read from beside the executable until
// the user's own file exists. With no user folder, beside the executable.
SettingsLocation SettingsLocationFor(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& userFolder,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn = CanCreateFileIn);

// The decision for this run: the running executable, the user's folder.
SettingsLocation DecideSettingsLocation();

// Creates the folder of `location.writePath` when it is missing (with its
// missing parents, private to the user on Unix as the XDG base directory rules
// ask) and answers `location.writePath`. Call it right before a write. A folder
// that cannot be made is left for the write to report, naming the file.
std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location);

}  // namespace lanxitong
