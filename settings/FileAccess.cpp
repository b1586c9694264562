#include "settings/FileAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

constexpr int kTemporaryNameAttempts = 100;

// A fresh name for the temporary file, beside the file it will replace.
fs::path TemporaryName(const fs::path& target, int attempt) {
  auto x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  try {
    std::random_device random;
    x ^= static_cast<std::uint64_t>(random()) << 32 ^ random();
  } catch (...) {
    // The clock and the attempt count still differ from one try to the next.
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(x));
  fs::path name = target.parent_path();
  return name / fs::path(u8"." + target.filename().u8string() +
                         std::u8string(suffix, suffix + std::char_traits<char>::length(suffix)));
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

#ifdef _WIN32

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
class TemporaryFile {
 public:
  bool Create(const fs::path& target) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      fs::path name = TemporaryName(target, attempt);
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

enum class Existing { None, File, Other };

Existing Inspect(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Existing::None : Existing::Other;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? Existing::Other : Existing::File;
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

void KeepPermissions(TemporaryFile&, const fs::path&) {
  // The new file takes the folder's inherited security, as a file the
  // program created there would.
}

void SyncFolder(const fs::path&) {
  // MOVEFILE_WRITE_THROUGH already waits until the rename is on the disk.
}

#else  // POSIX

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  bool Close() {
    if (fd < 0) return true;
    const bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
  }
};

class TemporaryFile {
 public:
  bool Create(const fs::path& target) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      fs::path name = TemporaryName(target, attempt);
      // 0666 before the umask, as any new file the program creates.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file_.fd = fd;
        path_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int Fd() const { return file_.fd; }

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(file_.fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Flush() {
#ifdef __APPLE__
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC does
    // not. Some file systems lack it, and then fsync is the best there is.
    if (::fcntl(file_.fd, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(file_.fd) == 0;
  }

  bool Close() { return file_.Close(); }

  bool RenameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

  ~TemporaryFile() {
    file_.Close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  Descriptor file_;
  fs::path path_;
};

enum class Existing { None, File, Other };

Existing Inspect(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? Existing::None : Existing::Other;
  return S_ISREG(st.st_mode) ? Existing::File : Existing::Other;
}

// Would writing the file in place be allowed? Opening it for writing (without
// truncating or writing anything) asks the system exactly that, ACLs, read-only
// mounts and immutable files included.
bool WritableInPlace(const fs::path& target) {
  Descriptor d(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return d.fd >= 0;
}

// The new file gets the old one's permissions and, where allowed, its owner.
void KeepPermissions(TemporaryFile& file, const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return;
  if (::fchmod(file.Fd(), st.st_mode & 07777) != 0) {
    // The umask's permissions are what a new file would have had.
  }
  if (::fchown(file.Fd(), st.st_uid, st.st_gid) != 0) {
    // Only the owner or root may; otherwise the writer owns the new file.
  }
}

// Makes the rename itself durable. The new content is complete either way.
void SyncFolder(const fs::path& folder) {
  Descriptor d(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0 && ::fsync(d.fd) != 0) {
    // Nothing to undo: the file already holds the new content.
  }
}

#endif

}  // namespace

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes) {
  FileContent content;
  std::string& bytes = content.bytes;
  char buffer[64 * 1024];
#ifdef _WIN32
  Handle h(CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) content.outcome = ReadOutcome::Missing;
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
#else
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  Descriptor d(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (d.fd < 0) {
    if (errno == ENOENT) content.outcome = ReadOutcome::Missing;
    return content;
  }
  struct stat st {};
  if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return content;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  for (;;) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) return {};
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
#endif
  content.outcome = ReadOutcome::Read;
  return content;
}

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes, const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };

  const std::optional<fs::path> target = ReplacementTarget(path);
  if (!target) return false;
  const Existing existing = Inspect(*target);
  if (existing == Existing::Other) return false;

  if (!step(WriteStep::CreateTemporary)) return false;
  TemporaryFile file;
  if (!file.Create(*target)) return false;
  if (existing == Existing::File) KeepPermissions(file, *target);

  const std::size_t half = bytes.size() / 2;
  if (!file.Write(bytes.substr(0, half)) || !step(WriteStep::WriteHalf) ||
      !file.Write(bytes.substr(half))) {
    return false;
  }
  if (!step(WriteStep::Flush) || !file.Flush() || !file.Close()) return false;

  // A rename could replace a file that may not be written; refuse as writing
  // in place would.
  if (existing == Existing::File && !WritableInPlace(*target)) return false;
  if (!step(WriteStep::Rename) || !file.RenameOver(*target)) return false;
  SyncFolder(target->parent_path());
  return true;
}

}  // namespace lanxitong::files
