// Where the settings file Config.ini lives, decided once per run.
//
// An installed copy (one running from the folder it was built to be installed
// to) keeps each user's number in that user's own settings folder, whoever
// runs it, root included. Any other copy (a portable copy, an unpacked
// archive, a build tree) keeps the file beside the executable where that
// folder may keep settings (MayKeepSettingsIn), and otherwise in the user's
// own folder too.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace lanxitong {

// This program's folder among the user's settings, and the file's name.
inline constexpr const char* kProgramFolder = "lanxitong";
inline constexpr const char* kSettingsFileName = "Config.ini";

// Full path of the running executable, as the operating system reports it.
std::filesystem::path ExecutablePath();

// "Config.ini" in the folder of the given executable.
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

// This program's folder among the user's settings, by the platform's rule:
// $XDG_CONFIG_HOME/lanxitong (else ~/.config/lanxitong) on Linux and other
// Unix systems, %APPDATA%\lanxitong on Windows, ~/Library/Preferences/lanxitong
// on macOS. Empty when the system names no such folder (no home folder).
std::optional<std::filesystem::path> UserSettingsFolder();

// The folder an installed copy runs from; empty when none is installed.
// POSIX: compiled in from the build's install prefix (for example /usr/bin).
// Windows: the folder the installer recorded in its uninstall entry
// (HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lanxitong,
// InstallLocation).
std::filesystem::path InstalledProgramFolder();

// True when a portable copy may keep its settings in `folder`. POSIX: the
// folder, as opened, is the user's own, the user may write it and nobody else
// may (files::IsSafeFolderForWriting). Windows: a new file can be made there
// now (a probe file, removed again by the system).
bool MayKeepSettingsIn(const std::filesystem::path& folder);

// The settings file of one run: the file the window starts from and the file
// each query writes (the same file; the window's tests give two).
struct SettingsLocation {
  std::filesystem::path readPath;
  std::filesystem::path writePath;
};

// What the decision looks at.
struct SettingsPlaces {
  std::filesystem::path executable;
  std::optional<std::filesystem::path> userFolder;  // UserSettingsFolder()
  std::filesystem::path installedProgramFolder;     // empty: no copy is installed
};

// The decision. An installed copy (its executable's folder is
// `installedProgramFolder`, reached by any path): Config.ini in `userFolder`,
// or an empty path when there is none, which every write refuses. Any other
// copy: beside the executable when `mayKeepIn` allows its folder or there is
// no user folder; otherwise Config.ini in `userFolder`.
SettingsLocation SettingsLocationFor(
    const SettingsPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& mayKeepIn = MayKeepSettingsIn);

// The decision for this run; tests give another folder for the installed one.
SettingsLocation DecideSettingsLocation(
    const std::filesystem::path& installedProgramFolder = InstalledProgramFolder());

// Creates the folder of `location.writePath` when it is missing (with its
// missing parents, mode 0700 on Unix as the XDG base directory rules ask) and
// answers `location.writePath`; call it right before a write. On Unix a folder
// is made only inside a folder of the user's own: root running with another
// user's HOME makes nothing in that user's home. A folder that cannot or may
// not be made is left for the write to report, naming the file.
std::filesystem::path PrepareSettingsWrite(const SettingsLocation& location);

}  // namespace lanxitong
