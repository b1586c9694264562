// The link-safe walk of a path (POSIX): the folder that holds a file, held
// open, and the file's name in it. Every later step works relative to that
// folder, so nothing that changes along the path afterwards (a folder swapped
// for a link, a link retargeted) moves a read or a write elsewhere.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "settings/FileAccess.h"

namespace lanxitong::files {

// A file descriptor, closed on destruction.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  bool Close();
};

// A file named in a folder that is held open.
struct Place {
  Descriptor folder;  // O_PATH
  std::string name;   // one component: no "/", not "." or ".."
};

// A shared folder: one that someone besides its owner may change. Sticky
// (the kernel's own mark of a shared folder, /tmp), or writable through its
// group or other bits. With an access control list the group bits are its
// mask, which grants write whenever any named user or group may write.
bool IsShared(const struct stat& folder);

// The link rule: the kernel's fs.protected_symlinks, applied whatever the
// sysctl says and to every shared folder, sticky or not: in a shared folder,
// a link is followed only when it belongs to the user or to the folder's
// owner, since anyone who can write the folder could have planted it.
bool MayFollow(const struct stat& folder, const struct stat& link);

// Walks `path` component by component as the kernel would, with MayFollow as
// the rule for links, to the folder that holds the file and the file's name
// in it. The file itself need not exist, but a link at the end of the path
// must lead to an existing entry (a dangling link is refused, not filled).
// FolderRule::kUsersPrivate binds the folder in which the path's own last
// name is looked up (the settings folder), not the folder a link there leads
// to: a link of the user's own in a private folder may lead anywhere it is
// followed. FolderRule::kTrustedPath binds every folder and link on the way,
// those a link leads to included; the file itself is the reader's to check.
// On failure answers nullopt with `error` set (ENOENT: a folder on the way
// or a link's target is missing; EACCES: a link the rule does not follow, or
// a folder that does not meet `rule`).
std::optional<Place> Resolve(const std::filesystem::path& path, int& error,
                             FolderRule rule = FolderRule::kAny);

// The same file: device and inode.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace lanxitong::files
