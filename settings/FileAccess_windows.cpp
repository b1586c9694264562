// Reading and replacing a file whole on Windows: the new content in a
// temporary file beside the file, then MoveFileExW over it. Windows checks
// no owners here: a folder's access control list decides who may change it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "settings/FileAccess.h"

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

constexpr int kNameAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Valid() const { return h != INVALID_HANDLE_VALUE; }
  bool Close() { return !Valid() || CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE)) != 0; }
};

HANDLE Open(const fs::path& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// "." + the target's name + "." + 16 hexadecimal digits + ".tmp", beside it;
// CREATE_NEW settles a repeat.
fs::path TemporaryPath(const fs::path& target, int attempt) {
  const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long x = static_cast<unsigned long long>(clock) ^
                               static_cast<unsigned long long>(GetCurrentProcessId()) << 40 ^
                               static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15u;
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", x);
  return target.parent_path() / (L"." + target.filename().wstring() + L"." + digits + L".tmp");
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The temporary file, removed on destruction unless it was renamed. It takes
// the folder's inherited security, as a file the program created there would.
struct Temporary {
  fs::path path;
  Handle file{INVALID_HANDLE_VALUE};
  ~Temporary() {
    file.Close();
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

bool Replace(const fs::path& path, std::string_view bytes, const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };
  // Through a link, the file it names is replaced and the link stays.
  std::error_code error;
  fs::path target = path;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    target = fs::canonical(path, error);
    if (error) return false;  // a link that leads nowhere
  }
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const DWORD missing = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
  const bool existing = attributes != INVALID_FILE_ATTRIBUTES;
  if (existing ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               : missing != ERROR_FILE_NOT_FOUND && missing != ERROR_PATH_NOT_FOUND) {
    return false;
  }

  if (!step(WriteStep::kCreateTemporary)) return false;
  Temporary temporary;
  for (int attempt = 0; attempt < kNameAttempts && !temporary.file.Valid(); ++attempt) {
    fs::path name = TemporaryPath(target, attempt);
    temporary.file.h = Open(name, GENERIC_WRITE, 0, CREATE_NEW);
    if (temporary.file.Valid()) temporary.path = std::move(name);
    if (!temporary.file.Valid() && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  if (!temporary.file.Valid() || !step(WriteStep::kSetPermissions)) return false;
  const std::size_t half = bytes.size() / 2;
  if (!WriteAll(temporary.file.h, bytes.substr(0, half)) || !step(WriteStep::kWriteHalf) ||
      !WriteAll(temporary.file.h, bytes.substr(half)) || !step(WriteStep::kFlush) ||
      !FlushFileBuffers(temporary.file.h) || !temporary.file.Close() || !step(WriteStep::kRename)) {
    return false;
  }
  // A rename could replace a file that may not be written; refuse as writing
  // in place would: a read-only file, or one another program holds without
  // sharing it for writing.
  if (existing && ((GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0 ||
                   !Handle(Open(target, GENERIC_WRITE, kShareAll, OPEN_EXISTING)).Valid())) {
    return false;
  }
  // MOVEFILE_WRITE_THROUGH waits until the rename is on the disk.
  if (!MoveFileExW(temporary.path.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  temporary.path.clear();
  return true;
}

}  // namespace

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes) {
  FileContent content;
  Handle file(Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
  if (!file.Valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  LARGE_INTEGER size{};
  if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileSizeEx(file.h, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return content;
  }
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.h, buffer, sizeof buffer, &got, nullptr)) return {};
    if (got == 0) break;
    if (got > maxBytes - content.bytes.size()) return {};
    content.bytes.append(buffer, got);
  }
  content.outcome = ReadOutcome::kRead;
  return content;
}

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook) {
  const FileContent content = ReadFileWhole(path, maxBytes);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  return updated && Replace(path, *updated, hook);
}

}  // namespace lanxitong::files
