// Where the settings file Config.ini lives.
//
// An installed copy (one running from the folder it was built to be installed
// to) keeps each user's number in that user's own settings folder, whoever
// runs it, root included; an administrator may give a start value in the
// system settings folders. Any other copy (a portable copy, an unpacked
// archive, a build tree) keeps the file beside the executable where the user
// can create files there and the file there, if any, is the user's own;
// otherwise it too uses the user's folder. The choice is made once per run and
// holds for every read and write.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "settings/FileAccess.h"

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

// The start values an administrator gives, most important first, by the
// platform's rule: lanxitong/Config.ini in each folder of $XDG_CONFIG_DIRS
// (absolute entries only; /etc/xdg when none) on Linux and other Unix systems;
// none on Windows and macOS.
std::vector<std::filesystem::path> SystemSettingsFiles();

// The folder an installed copy runs from; empty when none is installed.
// POSIX: compiled in from the build's install prefix (for example /usr/bin).
// Windows: the folder the installer chose, as its entry under
// HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lanxitong
// records it (InstallLocation).
std::filesystem::path InstalledProgramFolder();

// The rule for the settings file `file` and its folder: the user's settings
// folder must be the user's own and writable by no one else
// (files::FolderRule::kUsersPrivate); a system settings file is read only
// where no one but the user and root can have put or changed it
// (files::FolderRule::kTrustedPath); any other folder is under the link rule
// alone. IniFile applies it to every read and write.
files::FolderRule SettingsFolderRule(const std::filesystem::path& file);

// True when a new file can be made in `folder` now: an exclusive probe file
// is created there and removed again. A real attempt, since permission bits
// do not tell (root, access control lists, read-only mounts). Old probe and
// temporary files of ours that killed runs left there are swept.
bool CanCreateFileIn(const std::filesystem::path& folder);

// The settings file of one run: the file the window starts from and the file
// each query writes. They differ only before the first write of a user whose
// administrator left a Config.ini beside an executable the user cannot change.
struct SettingsLocation {
  std::filesystem::path readPath;
  std::filesystem::path writePath;
};

// What the decision looks at.
struct SettingsPlaces {
  std::filesystem::path executable;
  std::optional<std::filesystem::path> userFolder;  // UserSettingsFolder()
  std::filesystem::path installedProgramFolder;     // empty: no copy is installed
  std::vector<std::filesystem::path> systemFiles;   // SystemSettingsFiles()
};

// The decision.
// An installed copy (its executable's folder is `installedProgramFolder`,
// reached by any path): Config.ini in `userFolder` (empty when there is none:
// every write then fails), read from the first of `systemFiles` that exists
// and is trusted (files::IsTrustedFile) until the user's own file exists.
// Never beside the executable.
// Any other copy: Config.ini beside the executable when there is none there
// or it is the user's own, and `canCreateIn` says its folder takes new files
// (the file is replaced through a new file beside it, so a writable Config.ini
// in a locked folder does not count). Otherwise Config.ini in `userFolder`,
// read from beside the executable until the user's own file exists when the
// file there is the user's, root's or its folder's owner's (an
// administrator's), and never when it is another user's. With no user
// folder, beside the executable.
SettingsLocation SettingsLocationFor(
    const SettingsPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn = CanCreateFileIn);

// The decision for a copy that is not installed.
SettingsLocation SettingsLocationFor(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& userFolder,
    const std::function<bool(const std::filesystem::path&)>& canCreateIn = CanCreateFileIn);

// The decision for this run: the running executable, the user's folder,
// InstalledProgramFolder() and the system settings files.
SettingsLocation DecideSettingsLocation();

// The same with another folder taken for the installed one (tests).
SettingsLocation DecideSettingsLocation(const std::filesystem::path& installedProgramFolder);

// Creates the folder of `location.writePath` when it is missing (with its
// missing parents, private to the user on Unix as the XDG base directory rules
// ask) and answers `location.writePath`. Call it right before a write. On Unix
// a folder is made only in a folder of the user's own (root's, for root): root
// running with another user's HOME makes nothing in that user's home, which
// would leave that user a settings folder of root's. A folder that cannot or
// may not be made is left for the write to report, naming the file.
std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location);

}  // namespace lanxitong
