#include "settings/SettingsPath.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#elif defined(__linux__)
#include <unistd.h>
#include <cerrno>
#else
#error "ExecutablePath: no way known to ask this system for the running executable"
#endif

namespace lanxitong {

namespace {

// No path the system hands out is longer; a longer answer is a fault.
constexpr std::size_t kMaxPathLength = 1 << 16;

}  // namespace

std::filesystem::path ExecutablePath() {
#if defined(_WIN32)
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "GetModuleFileNameW");
    }
    // A full buffer means the name was cut (the error code says so since
    // Vista, the count alone on older systems).
    if (n < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= kMaxPathLength) {
      throw std::system_error(ERROR_INSUFFICIENT_BUFFER, std::system_category(),
                              "GetModuleFileNameW");
    }
    buffer.resize(buffer.size() * 2);
  }
#elif defined(__APPLE__)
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
#else
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
    // readlink does not say when it cut the name; a full buffer may mean so.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= kMaxPathLength) {
      throw std::system_error(ENAMETOOLONG, std::generic_category(), "/proc/self/exe");
    }
    buffer.resize(buffer.size() * 2);
  }
#endif
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  // Everything up to and including the last separator (on Windows also a
  // drive's colon, as in "C:prog.exe"), then the file name.
  return std::filesystem::path(executable).replace_filename("Config.ini");
}

std::filesystem::path SettingsPath() { return SettingsPathFor(ExecutablePath()); }

}  // namespace lanxitong
