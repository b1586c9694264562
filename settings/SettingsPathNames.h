// The names the settings location is made of, shared by the platform files
// of SettingsPath.
#pragma once

namespace lanxitong::settings_names {

// This program's folder among the user's and the system's settings folders.
inline constexpr const char* kProgramFolder = "lanxitong";
// The settings file's name, beside the executable and in those folders.
inline constexpr const char* kSettingsFileName = "Config.ini";

}  // namespace lanxitong::settings_names
