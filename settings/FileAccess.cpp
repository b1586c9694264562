#include "settings/FileAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;

// A fresh name for the temporary file that will replace the file `name`
// (see IsTemporaryName).
std::string TemporaryName(std::string_view name, int attempt) {
  auto x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  try {
    std::random_device random;
    x ^= static_cast<std::uint64_t>(random()) << 32 ^ random();
  } catch (...) {
    // The clock and the attempt count still differ from one try to the next.
  }
  char digits[kTemporaryDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(x));
  std::string out = ".";
  out.append(name);
  out += '.';
  out.append(digits, kTemporaryDigits);
  out.append(kTemporaryEnd);
  return out;
}

#ifdef _WIN32

// The temporary file's full path beside `target`.
fs::path TemporaryName(const fs::path& target, int attempt) {
  const std::u8string name = target.filename().u8string();
  const std::string temporary = TemporaryName(
      std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), attempt);
  return target.parent_path() / fs::path(std::u8string(temporary.begin(), temporary.end()));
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

enum class Existing { kNone, kFile, kOther };

Existing Inspect(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Existing::kNone : Existing::kOther;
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
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  ~Descriptor() { Close(); }
  bool Close() {
    if (fd < 0) return true;
    const bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
  }
};

// A file named in a folder that is held open: every later step works relative
// to `folder`, so nothing that changes along the path afterwards (a folder
// swapped for a link, a link retargeted) moves the write elsewhere.
struct Place {
  Descriptor folder;  // O_PATH
  std::string name;   // one component: no "/", not "." or ".."
};

// As many links as the kernel follows in one lookup (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The components of a path, "." for a trailing slash (the path then names a
// folder, which the last step refuses as a file).
std::vector<std::string> Components(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find('/', i), text.size());
    if (end > i) parts.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
  if (!text.empty() && text.back() == '/') parts.emplace_back(".");
  return parts;
}

// The kernel's fs.protected_symlinks rule, applied whatever the sysctl says
// and to folders writable by others even without the sticky bit: whoever can
// write such a folder could have planted the link.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == 0) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The text of the link open (O_PATH | O_NOFOLLOW) as `fd`: read from the
// descriptor, so it is the very link whose owner was checked.
std::optional<std::string> LinkText(int fd, const struct stat& link) {
  std::string text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 0) + 1, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
  return std::nullopt;
}

// Walks `path` component by component as the kernel would, with MayFollow as
// the rule for links, to the folder that holds the file and the file's name
// in it. The file itself need not exist, but a link at the end of the path
// must lead to an existing entry (a dangling link is refused, not filled).
// On failure answers nullopt with `error` set (ENOENT: a folder on the way
// or a link's target is missing).
std::optional<Place> Resolve(const fs::path& path, int& error) {
  const std::string& text = path.native();
  error = ENOENT;
  if (text.empty()) return std::nullopt;
  Descriptor folder(::open(text.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) {
    error = errno;
    return std::nullopt;
  }
  const std::vector<std::string> first = Components(text);
  std::deque<std::string> rest(first.begin(), first.end());
  int links = 0;
  bool lastFromLink = false;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    if (last && (part == "." || part == "..")) {
      error = EISDIR;
      return std::nullopt;
    }
    if (part == ".") continue;
    Descriptor entry(::openat(folder.fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.fd < 0) {
      error = errno;
      if (last && error == ENOENT && !lastFromLink) return Place{std::move(folder), part};
      return std::nullopt;
    }
    struct stat st {};
    if (::fstat(entry.fd, &st) != 0) {
      error = errno;
      return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat held {};
      if (++links > kMaxLinks) {
        error = ELOOP;
        return std::nullopt;
      }
      if (::fstat(folder.fd, &held) != 0 || !MayFollow(held, st)) {
        error = EACCES;
        return std::nullopt;
      }
      const std::optional<std::string> target = LinkText(entry.fd, st);
      if (!target || target->empty()) {
        error = ENOENT;
        return std::nullopt;
      }
      if (target->front() == '/') {
        folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd < 0) {
          error = errno;
          return std::nullopt;
        }
      }
      const std::vector<std::string> parts = Components(*target);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      if (last) lastFromLink = true;
      continue;
    }
    if (last) return Place{std::move(folder), part};
    if (!S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
      return std::nullopt;
    }
    // ".." goes up from the folder reached so far, as the kernel's walk does.
    folder = std::move(entry);
  }
  return std::nullopt;
}

// The same file: device and inode.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class TemporaryFile {
 public:
  explicit TemporaryFile(const Place& place) : place_(place) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Created exclusively (never an existing file, never through a link) with
  // permissions no wider than the final ones from the first moment: the
  // existing file's owner bits alone until its group and mode are set, or
  // 0666 less the umask for a new file, as any file the program creates.
  bool Create(const struct stat* existing) {
    const mode_t mode = existing ? (existing->st_mode & S_IRWXU) : 0666;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      std::string name = TemporaryName(place_.name, attempt);
      const int fd =
          ::openat(place_.folder.fd, name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_.fd = fd;
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // The existing file's owner where allowed, its group where the owner cannot
  // be kept (a member of the file's group writing a file of someone else's),
  // then its permissions: changing the owner clears set-user-ID bits, so the
  // mode comes last. Nothing has been written yet.
  void KeepOwnerAndMode(const struct stat& existing) {
    struct stat now {};
    if (::fstat(file_.fd, &now) == 0 &&
        (now.st_uid != existing.st_uid || now.st_gid != existing.st_gid) &&
        ::fchown(file_.fd, existing.st_uid, existing.st_gid) != 0 &&
        now.st_gid != existing.st_gid &&
        ::fchown(file_.fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // Not a member of the group: the new file keeps the writer's group.
    }
    if (::fchmod(file_.fd, existing.st_mode & 07777) != 0) {
      // The owner bits the file was created with are the narrower choice.
    }
  }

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

  // Renames the temporary file to the place's name. rename never follows a
  // link at its target: whatever stands at the name is replaced, in the
  // folder held open. With `mustBeFree`, a file that appeared at the name
  // since it was checked is not replaced either, where the system can tell.
  bool RenameOver(bool mustBeFree) {
    const int folder = place_.folder.fd;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (mustBeFree) {
      if (::renameat2(folder, name_.c_str(), folder, place_.name.c_str(), RENAME_NOREPLACE) == 0) {
        name_.clear();
        return true;
      }
      // A file system without RENAME_NOREPLACE: the check before must do.
      if (errno != EINVAL && errno != ENOSYS) return false;
    }
#else
    (void)mustBeFree;
#endif
    if (::renameat(folder, name_.c_str(), folder, place_.name.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

  ~TemporaryFile() {
    file_.Close();
    if (!name_.empty()) ::unlinkat(place_.folder.fd, name_.c_str(), 0);
  }

 private:
  const Place& place_;
  Descriptor file_;
  std::string name_;
};

// Removes the temporary files that crashed replacements of the place's file
// left: by their exact name pattern, regular files of this user only (never
// through a link), and only once older than kLeftoverAge.
void RemoveLeftovers(const Place& place) {
  Descriptor listing(::openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.fd < 0) return;  // a folder the user may not list: nothing found
  DIR* dir = ::fdopendir(listing.fd);
  if (!dir) return;
  listing.fd = -1;  // the DIR owns it now
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto age = static_cast<time_t>(kLeftoverAge.count());
  std::vector<std::string> old;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, place.name)) continue;
    struct stat st {};
    if (::fstatat(place.folder.fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now.tv_sec - st.st_mtim.tv_sec < age) continue;  // a write may be going on
    old.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : old) ::unlinkat(place.folder.fd, name.c_str(), 0);
}

// Makes the rename itself durable. The new content is complete either way.
void SyncFolder(const Place& place) {
  Descriptor d(::openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0 && ::fsync(d.fd) != 0) {
    // Nothing to undo: the file already holds the new content.
  }
}

// Reads the regular file at the place, with its device and inode in `st`.
FileContent ReadAt(const Place& place, std::size_t maxBytes, struct stat& st) {
  FileContent content;
  std::string& bytes = content.bytes;
  // O_NONBLOCK: opening a FIFO must not wait for a writer. O_NOFOLLOW: the
  // walk followed every link it may; one standing here now was put there since.
  Descriptor d(::openat(place.folder.fd, place.name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (d.fd < 0) {
    if (errno == ENOENT) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return content;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) return {};
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  content.outcome = ReadOutcome::kRead;
  return content;
}

// Is the file at the place still `expected` (nullptr: still no file), and may
// it be written? Opening it for writing (without truncating or writing
// anything) asks the system exactly that, ACLs, read-only mounts and immutable
// files included; the descriptor then shows which file it is.
bool StillTheFileRead(const Place& place, const struct stat* expected) {
  if (!expected) {
    struct stat st {};
    return ::fstatat(place.folder.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
  }
  Descriptor d(::openat(place.folder.fd, place.name.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  return d.fd >= 0 && ::fstat(d.fd, &st) == 0 && SameFile(st, *expected);
}

// Replaces the file at the place, which must still be `existing` (nullptr:
// no file) when the new one is renamed over it.
bool ReplaceAt(const Place& place, const struct stat* existing, std::string_view bytes,
               const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };
  RemoveLeftovers(place);

  if (!step(WriteStep::kCreateTemporary)) return false;
  TemporaryFile file(place);
  if (!file.Create(existing) || !step(WriteStep::kSetPermissions)) return false;
  if (existing) file.KeepOwnerAndMode(*existing);

  const std::size_t half = bytes.size() / 2;
  if (!file.Write(bytes.substr(0, half)) || !step(WriteStep::kWriteHalf) ||
      !file.Write(bytes.substr(half))) {
    return false;
  }
  if (!step(WriteStep::kFlush) || !file.Flush() || !file.Close()) return false;

  // The last check before the rename. What changes at the name after it is
  // replaced by the rename itself, in the folder held open, and not followed.
  if (!step(WriteStep::kRename) || !StillTheFileRead(place, existing)) return false;
  if (!file.RenameOver(existing == nullptr)) return false;
  SyncFolder(place);
  return true;
}

#endif

}  // namespace

bool IsTemporaryName(std::string_view entry, std::string_view fileName) {
  const std::size_t size = 1 + fileName.size() + 1 + kTemporaryDigits + kTemporaryEnd.size();
  if (entry.size() != size || entry[0] != '.' || entry.substr(1, fileName.size()) != fileName ||
      entry[1 + fileName.size()] != '.' ||
      entry.substr(size - kTemporaryEnd.size()) != kTemporaryEnd) {
    return false;
  }
  const std::string_view digits = entry.substr(fileName.size() + 2, kTemporaryDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

#ifdef _WIN32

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

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes, const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };

  const std::optional<fs::path> target = ReplacementTarget(path);
  if (!target) return false;
  const Existing existing = Inspect(*target);
  if (existing == Existing::kOther) return false;

  if (!step(WriteStep::kCreateTemporary)) return false;
  TemporaryFile file;
  if (!file.Create(*target) || !step(WriteStep::kSetPermissions)) return false;
  if (existing == Existing::kFile) KeepPermissions(file, *target);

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
  if (!file.RenameOver(*target)) return false;
  SyncFolder(target->parent_path());
  return true;
}

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook) {
  const FileContent content = ReadFileWhole(path, maxBytes);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  return updated && ReplaceFileWhole(path, *updated, hook);
}

#else  // POSIX

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error);
  if (!place) {
    FileContent content;
    if (error == ENOENT) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  struct stat st {};
  return ReadAt(*place, maxBytes, st);
}

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes, const WriteStepHook& hook) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error);
  if (!place) return false;
  struct stat st {};
  if (::fstatat(place->folder.fd, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    return ReplaceAt(*place, &st, bytes, hook);
  }
  if (errno != ENOENT) return false;
  return ReplaceAt(*place, nullptr, bytes, hook);
}

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error);
  if (!place) return false;
  struct stat st {};
  const FileContent content = ReadAt(*place, maxBytes, st);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  if (!updated) return false;
  return ReplaceAt(*place, content.outcome == ReadOutcome::kRead ? &st : nullptr, *updated, hook);
}

#endif

}  // namespace lanxitong::files
