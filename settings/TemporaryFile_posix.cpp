#include "settings/TemporaryFile_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "settings/TemporaryNames.h"

namespace lanxitong::files {

namespace {

constexpr int kNameAttempts = 100;

// True when the user is a member of `group` (as the kernel sees it for a
// change of a file's group).
bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace

NewFileAttributes AttributesFor(const struct stat* existing, FolderRule rule) {
  NewFileAttributes a;
  // A file new to the user: the ordinary mode, narrowed by the umask; the
  // user's alone in the private settings folder.
  a.createMode = rule == FolderRule::kUsersPrivate ? 0600 : 0644;
  if (existing == nullptr) return a;

  const uid_t user = ::geteuid();
  const mode_t ownerBits = existing->st_mode & S_IRWXU;
  if (existing->st_uid == user) {
    // The user's own file: its group and permissions stay.
    a.createMode = ownerBits;
    a.changeOwnership = true;
    a.group = existing->st_gid;
    a.setMode = true;
    a.mode = existing->st_mode & 07777;
    return a;
  }
  if (user == 0) {
    // Root writing another user's file: it stays that user's, as it was.
    a.createMode = ownerBits;
    a.changeOwnership = true;
    a.owner = existing->st_uid;
    a.group = existing->st_gid;
    a.setMode = true;
    a.mode = existing->st_mode & 07777;
    a.onlyIfOwnershipChanged = true;
    return a;
  }
  if ((existing->st_mode & S_IWGRP) != 0 && InGroup(existing->st_gid)) {
    // A file shared through its group, written by a member: it stays the
    // group's with the group's permissions; others may no longer write it,
    // as the user now owns it.
    a.createMode = ownerBits;
    a.changeOwnership = true;
    a.group = existing->st_gid;
    a.setMode = true;
    a.mode = existing->st_mode & 0777 & ~static_cast<mode_t>(S_IWOTH);
    a.onlyIfOwnershipChanged = true;
    return a;
  }
  // Someone else's file that the user may write: the new file is the
  // user's, with nothing of the other owner's permissions.
  return a;
}

TemporaryFile::~TemporaryFile() {
  file_.Close();
  if (!name_.empty()) ::unlinkat(place_.folder.fd, name_.c_str(), 0);
}

bool TemporaryFile::Create(mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = ScratchName(place_.name, ScratchKind::kTemporary, attempt);
    const int fd = ::openat(place_.folder.fd, name.c_str(),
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

void TemporaryFile::SetAttributes(const NewFileAttributes& wanted) {
  bool ownershipChanged = false;
  if (wanted.changeOwnership) {
    ownershipChanged = ::fchown(file_.fd, wanted.owner, wanted.group) == 0;
  }
  if (!wanted.setMode) return;
  if (wanted.onlyIfOwnershipChanged && !ownershipChanged) return;
  const int changed = ::fchmod(file_.fd, wanted.mode);
  (void)changed;  // on failure the owner's bits it was created with stay: narrower
}

bool TemporaryFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file_.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TemporaryFile::Flush() {
#ifdef __APPLE__
  // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC does
  // not. Some file systems lack it, and then fsync is the best there is.
  if (::fcntl(file_.fd, F_FULLFSYNC) == 0) return true;
#endif
  return ::fsync(file_.fd) == 0;
}

bool TemporaryFile::RenameOver(bool mustBeFree) {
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

}  // namespace lanxitong::files
