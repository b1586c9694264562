// Reading and replacing a file whole on POSIX systems: the sequence of a
// replacement, on top of the path walk (PathWalk_posix), the temporary file
// (TemporaryFile_posix) and the sweep of leftovers (Leftovers_posix).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "settings/FileAccess.h"
#include "settings/Leftovers_posix.h"
#include "settings/PathWalk_posix.h"
#include "settings/TemporaryFile_posix.h"

namespace fs = std::filesystem;

namespace lanxitong::files {

namespace {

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

// Makes the rename itself durable. The new content is complete either way.
void SyncFolder(const Place& place) {
  Descriptor d(::openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0) {
    const int synced = ::fsync(d.fd);
    (void)synced;  // nothing to undo: the file already holds the new content
  }
}

// The replacement: replaces the file at the place, which must still be
// `existing` (nullptr: no file) when the new one is renamed over it.
bool ReplaceAt(const Place& place, const struct stat* existing, std::string_view bytes,
               const WriteStepHook& hook, FolderRule rule) {
  const auto step = [&](WriteStep s) { return !hook || hook(s); };
  RemoveLeftovers(place);

  const NewFileAttributes attributes = AttributesFor(existing, rule);
  if (!step(WriteStep::kCreateTemporary)) return false;
  TemporaryFile file(place);
  if (!file.Create(attributes.createMode) || !step(WriteStep::kSetPermissions)) return false;
  file.SetAttributes(attributes);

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

}  // namespace

FileContent ReadFileWhole(const fs::path& path, std::size_t maxBytes, FolderRule rule) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error, rule);
  if (!place) {
    FileContent content;
    if (error == ENOENT) content.outcome = ReadOutcome::kMissing;
    return content;
  }
  struct stat st {};
  FileContent content = ReadAt(*place, maxBytes, st);
  // The file itself under the trusted-path rule: the user's or root's, and
  // no one else may write it.
  if (rule == FolderRule::kTrustedPath && content.outcome == ReadOutcome::kRead &&
      ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    return {};
  }
  return content;
}

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes, const WriteStepHook& hook,
                      FolderRule rule) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error, rule);
  if (!place) return false;
  struct stat st {};
  if (::fstatat(place->folder.fd, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    return ReplaceAt(*place, &st, bytes, hook, rule);
  }
  if (errno != ENOENT) return false;
  return ReplaceAt(*place, nullptr, bytes, hook, rule);
}

bool UpdateFileWhole(const fs::path& path, std::size_t maxBytes, const FileChange& change,
                     const WriteStepHook& hook, FolderRule rule) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error, rule);
  if (!place) return false;
  struct stat st {};
  const FileContent content = ReadAt(*place, maxBytes, st);
  if (content.outcome == ReadOutcome::kFailed) return false;
  const std::optional<std::string> updated = change(content);
  if (!updated) return false;
  return ReplaceAt(*place, content.outcome == ReadOutcome::kRead ? &st : nullptr, *updated, hook,
                   rule);
}

Ownership OwnershipOf(const fs::path& path) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error);
  if (!place) {
    // A missing folder on the way, or a link that leads nowhere or is not
    // followed: only the first is no file at all.
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT ? Ownership::kNoFile
                                                              : Ownership::kOther;
  }
  struct stat file {};
  if (::fstatat(place->folder.fd, place->name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Ownership::kNoFile : Ownership::kOther;
  }
  if (!S_ISREG(file.st_mode)) return Ownership::kOther;
  if (file.st_uid == ::geteuid()) return Ownership::kUsers;
  struct stat folder {};
  if (file.st_uid == 0 ||
      (::fstat(place->folder.fd, &folder) == 0 && file.st_uid == folder.st_uid)) {
    return Ownership::kAdministrators;
  }
  return Ownership::kOther;
}

bool IsTrustedFile(const fs::path& path) {
  int error = 0;
  const std::optional<Place> place = Resolve(path, error, FolderRule::kTrustedPath);
  if (!place) return false;
  struct stat st {};
  return ::fstatat(place->folder.fd, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace lanxitong::files
