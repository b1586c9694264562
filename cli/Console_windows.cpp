// The terminal command's streams on Windows. A console is written in UTF-16
// with WriteConsoleW: the console's code page (often 936 or 437) plays no
// part, so Chinese shows right in cmd.exe and PowerShell alike. A pipe or a
// file gets UTF-8 bytes. Either way LF becomes CR LF, as Windows programs end
// their lines.
#include <windows.h>

#include <algorithm>
#include <string>

#include "cli/Console.h"
#include "text/Utf8.h"

namespace lanxitong::console {

namespace {

std::string WithCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (const char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool WriteConsoleText(HANDLE handle, std::u16string_view text) {
  while (!text.empty()) {
    // Pieces of at most 8 K characters (older consoles refuse large writes),
    // never cut inside a surrogate pair.
    std::size_t size = std::min<std::size_t>(text.size(), 8192);
    if (size < text.size() && text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
    DWORD written = 0;
    if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.data()),
                       static_cast<DWORD>(size), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

// The bytes are converted and written a piece of about 1 MiB at a time, each
// cut before the first byte of a character: a report's piece may be one long
// line of many megabytes, and its copy with CR LF (and in UTF-16 for a
// console) would cost as much again, or three times.
constexpr std::size_t kPieceBytes = 1 << 20;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool Write(DWORD which, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  const bool console = IsConsole(handle);
  while (!bytes.empty()) {
    std::size_t size = std::min(bytes.size(), kPieceBytes);
    // A UTF-8 character has at most three bytes after its first.
    for (int back = 0; back < 3 && size < bytes.size() && IsContinuationByte(bytes[size]); ++back) {
      --size;
    }
    const std::string lines = WithCrLf(bytes.substr(0, size));
    if (!(console ? WriteConsoleText(handle, FromUtf8(lines)) : WriteAll(handle, lines))) {
      return false;
    }
    bytes.remove_prefix(size);
  }
  return true;
}

}  // namespace

bool WriteOut(std::string_view bytes) { return Write(STD_OUTPUT_HANDLE, bytes); }
bool WriteErr(std::string_view bytes) { return Write(STD_ERROR_HANDLE, bytes); }

}  // namespace lanxitong::console
