// What the POSIX files of SettingsPath share: the user's home folder.
#pragma once

#include <filesystem>
#include <optional>

namespace lanxitong::settings_posix {

// A variable's value when it is an absolute path; the XDG base directory
// rules ignore a relative one.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name);

// $HOME, else the home folder of the user's account.
std::optional<std::filesystem::path> HomeFolder();

}  // namespace lanxitong::settings_posix
