// Reading and replacing a file whole on POSIX systems, by the safe-folder rule
// (FileAccess.h): every step works relative to the folder, opened once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "settings/FileAccess.h"

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

constexpr int kMaxLinks = 8;
constexpr int kNameAttempts = 100;

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d = -1) : fd(d) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Descriptor() { Close(); }
  bool Close() { return fd < 0 || ::close(std::exchange(fd, -1)) == 0; }
};

// A file's name in its folder, held open.
struct Place {
  Descriptor folder;
  std::string name;
};

bool IsSafeFolder(int folder) {
  struct stat st {};
  return ::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) == 0;
}

// The folder of `path`, opened and held to the rule, and the name in it. A
// link there is followed to its target, which must exist, under the same rule.
std::optional<Place> Resolve(fs::path path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Place place{Descriptor(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), name};
    if (place.folder.fd < 0 || !IsSafeFolder(place.folder.fd)) return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(place.folder.fd, name.c_str(), target.data(), target.size());
    if (n < 0 && (errno == EINVAL || (errno == ENOENT && links == 0))) return place;
    if (n <= 0 || static_cast<std::size_t>(n) == target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = parent / target;  // an absolute target replaces the folder
  }
  return std::nullopt;
}

FileContent ReadAt(const Place& place, std::size_t maxBytes, struct stat& st) {
  FileContent content;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  Descriptor d(::openat(place.folder.fd, place.name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (d.fd < 0) {
    if (errno == ENOENT) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return content;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || static_cast<std::size_t>(n) > maxBytes - content.bytes.size()) return {};
    if (n == 0) break;
    content.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  content.outcome = ReadOutcome::kRead;
  return content;
}

// "." + name + "." + 16 hexadecimal digits + ".tmp"; O_EXCL settles a repeat.
std::string TemporaryName(const std::string& name, int attempt) {
  const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::uint64_t x = static_cast<std::uint64_t>(clock) ^
                          static_cast<std::uint64_t>(::getpid()) << 40 ^
                          static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(x));
  return "." + name + "." + digits + ".tmp";
}

// The new content beside the file; its name is removed on destruction unless
// it was renamed.
struct Temporary {
  const Place& place;
  Descriptor file;
  std::string name;
  ~Temporary() {
    if (!name.empty()) ::unlinkat(place.folder.fd, name.c_str(), 0);
  }
  // Gives it a fresh name through `make` (which sets errno on failure).
  template <typename Make>
  bool Name(const Make& make) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string fresh = TemporaryName(place.name, attempt);
      if (make(fresh)) {
        name = std::move(fresh);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Flush(int fd) {
#ifdef __APPLE__
  if (::fcntl(fd, F_FULLFSYNC) == 0) return true;  // fsync leaves the drive's cache
#endif
  return ::fsync(fd) == 0;
}

// Is the file at the place still `expected` (nullptr: still no file), and may
// it be written? Opening it for writing, without changing it, asks the system
// exactly that (ACLs, read-only mounts and immutable files included).
bool StillTheFileRead(const Place& place, const struct stat* expected) {
  struct stat st {};
  if (!expected) {
    return ::fstatat(place.folder.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
  }
  Descriptor d(::openat(place.folder.fd, place.name.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  return d.fd >= 0 && ::fstat(d.fd, &st) == 0 && st.st_dev == expected->st_dev &&
         st.st_ino == expected->st_ino;
}

// rename never follows a link at its target: whatever stands at the name is
// replaced. For a new file, one that appeared at the name since the check is
// not replaced either, where the system can tell.
bool RenameOver(const Place& place, const std::string& from, bool mustBeFree) {
  const int folder = place.folder.fd;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (mustBeFree) {
    if (::renameat2(folder, from.c_str(), folder, place.name.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
#else
  (void)mustBeFree;
#endif
  return ::renameat(folder, from.c_str(), folder, place.name.c_str()) == 0;
}

bool ReplaceAt(const Place& place, const struct stat* existing, std::string_view bytes,
               const WriteStepHook& hook) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };
  if (!step(WriteStep::kCreateTemporary)) return false;
  // Never wider than the final file: the owner's bits until they are set.
  const mode_t mode = existing ? existing->st_mode & S_IRWXU : 0600;
  Temporary temporary{place, Descriptor(), {}};
#ifdef O_TMPFILE
  // Nameless until it is complete, so that a killed write leaves nothing.
  if (::access("/proc/self/fd", F_OK) == 0) {
    temporary.file =
        Descriptor(::openat(place.folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  }
#endif
  const bool nameless = temporary.file.fd >= 0;
  if (!nameless && !temporary.Name([&](const std::string& name) {
        temporary.file =
            Descriptor(::openat(place.folder.fd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        return temporary.file.fd >= 0;
      })) {
    return false;
  }
  const int fd = temporary.file.fd;
  if (!step(WriteStep::kSetPermissions)) return false;
  if (existing) {
    // The file's permissions; the group's bits only where it keeps its group.
    const bool group = ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) == 0;
    const int changed = ::fchmod(fd, existing->st_mode & (group ? 0777 : 0707));
    (void)changed;  // on failure it keeps the owner's bits: narrower
  }
  const std::size_t half = bytes.size() / 2;
  if (!WriteAll(fd, bytes.substr(0, half)) || !step(WriteStep::kWriteHalf) ||
      !WriteAll(fd, bytes.substr(half)) || !step(WriteStep::kFlush) || !Flush(fd) ||
      !step(WriteStep::kRename) || !StillTheFileRead(place, existing)) {
    return false;
  }
  // A nameless file gets its name right before the rename: a kill finds it
  // named only between the two, and then whole.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (nameless && !temporary.Name([&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), place.folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
      })) {
    return false;
  }
  if (!RenameOver(place, temporary.name, existing == nullptr)) return false;
  temporary.name.clear();
  const int synced = ::fsync(place.folder.fd);  // the rename itself to the disk
  (void)synced;  // nothing to undo: the file already holds the new content
  return true;
}

}  // namespace

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes) {
  const std::optional<Place> place = Resolve(path);
  if (!place) return {};
  struct stat st {};
  return ReadAt(*place, maxBytes, st);
}

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook) {
  const std::optional<Place> place = Resolve(path);
  if (!place) return false;
  struct stat st {};
  const FileContent content = ReadAt(*place, maxBytes, st);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  return updated &&
         ReplaceAt(*place, content.outcome == ReadOutcome::kRead ? &st : nullptr, *updated, hook);
}

bool IsSafeFolderForWriting(const fs::path& folder) {
  const Descriptor d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return d.fd >= 0 && IsSafeFolder(d.fd) && ::faccessat(d.fd, ".", W_OK, AT_EACCESS) == 0;
}

}  // namespace lanxitong::files
