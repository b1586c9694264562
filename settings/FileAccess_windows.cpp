// Reading and replacing a file whole on Windows: the new content in a
// temporary file beside the file, then MoveFileExW over it. Windows checks
// no owners here: a folder's access control list decides who may change it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "settings/FileAccess.h"

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

constexpr int kNameAttempts = 100;

// The temporary file's full path beside `target`: "." + its name + "." + 16
// hexadecimal digits + ".tmp"; CREATE_NEW settles a repeat.
fs::path TemporaryPath(const fs::path& target, int attempt) {
  const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long x = static_cast<unsigned long long>(clock) ^
                               static_cast<unsigned long long>(GetCurrentProcessId()) << 40 ^
                               static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15u;
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", x);
  return target.parent_path() /
         (L"." + target.filename().wstring() + L"." + digits + L".tmp");
}

// The file a replacement must write: the one a symbolic link names, so that
// the link stays a link; nullopt for a link that leads nowhere.
std::optional<fs::path> ReplacementTarget(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  fs::path target = fs::canonical(path, error);
  if (error) return std::nullopt;
  return target;
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Valid() const { return h != INVALID_HANDLE_VALUE; }
  bool Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return ok;
  }
};

// The temporary file: open for writing, removed on destruction unless kept.
// It takes the folder's inherited security, as a file the program created
// there would.
class TemporaryFile {
 public:
  bool Create(const fs::path& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      fs::path name = TemporaryPath(target, attempt);
      HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        file_.h = h;
        path_ = std::move(name);
        return true;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
  }

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file_.h, bytes.data(), chunk, &written, nullptr) || written == 0) {
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Flush() { return FlushFileBuffers(file_.h) != 0; }
  bool Close() { return file_.Close(); }

  // MOVEFILE_WRITE_THROUGH waits until the rename is on the disk.
  bool RenameOver(const fs::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return false;
    }
    path_.clear();
    return true;
  }

  ~TemporaryFile() {
    file_.Close();
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }

 private:
  Handle file_;
  fs::path path_;
};

enum class Existing { kNone, kFile, kOther };

Existing Inspect(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Existing::kNone
                                                                          : Existing::kOther;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? Existing::kOther : Existing::kFile;
}

// Would writing the file in place be allowed? Not when it is read-only, nor
// when another program holds it without sharing it for writing.
bool WritableInPlace(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || attributes & FILE_ATTRIBUTE_READONLY) return false;
  Handle h(CreateFileW(target.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.Valid();
}

}  // namespace

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes) {
  FileContent content;
  std::string& bytes = content.bytes;
  char buffer[64 * 1024];
  Handle h(CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  LARGE_INTEGER size{};
  if (GetFileType(h.h) != FILE_TYPE_DISK || !GetFileSizeEx(h.h, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return content;
  }
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h.h, buffer, sizeof buffer, &got, nullptr)) return {};
    if (got == 0) break;
    if (got > maxBytes - bytes.size()) return {};
    bytes.append(buffer, got);
  }
  content.outcome = ReadOutcome::kRead;
  return content;
}

namespace {

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes, const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };

  const std::optional<fs::path> target = ReplacementTarget(path);
  if (!target) return false;
  const Existing existing = Inspect(*target);
  if (existing == Existing::kOther) return false;

  if (!step(WriteStep::kCreateTemporary)) return false;
  TemporaryFile file;
  if (!file.Create(*target) || !step(WriteStep::kSetPermissions)) return false;

  const std::size_t half = bytes.size() / 2;
  if (!file.Write(bytes.substr(0, half)) || !step(WriteStep::kWriteHalf) ||
      !file.Write(bytes.substr(half))) {
    return false;
  }
  if (!step(WriteStep::kFlush) || !file.Flush() || !file.Close()) return false;

  // A rename could replace a file that may not be written; refuse as writing
  // in place would.
  if (!step(WriteStep::kRename)) return false;
  if (existing == Existing::kFile && !WritableInPlace(*target)) return false;
  return file.RenameOver(*target);
}

}  // namespace

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook) {
  const FileContent content = ReadFileWhole(path, maxBytes);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  return updated && ReplaceFileWhole(path, *updated, hook);
}

}  // namespace lanxitong::files
