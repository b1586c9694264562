#pragma once

#include <filesystem>

namespace lanxitong {

// Full path of the running executable, as the operating system reports it.
std::filesystem::path ExecutablePath();

// "Config.ini" in the folder of the given executable.
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

// "Config.ini" beside the running executable; the current directory plays no part.
std::filesystem::path SettingsPath();

}  // namespace lanxitong
