// Reading a small file whole, and replacing a file whole or not at all,
// safely in a folder that other users may write to.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/TemporaryNames.h"

namespace lanxitong::files {

enum class ReadOutcome {
  kRead,     // `bytes` holds the whole file
  kMissing,  // nothing at that path (the folder exists or not)
  kFailed,   // not a regular file, unreadable, larger than allowed, or a link not followed
};

struct FileContent {
  ReadOutcome outcome = ReadOutcome::kFailed;
  std::string bytes;
};

// How a path is resolved, for reads and writes alike (POSIX): component by
// component from a folder that is held open, never by the path again. A
// symbolic link is followed as the kernel does with fs.protected_symlinks on,
// and a little more strictly: in a shared folder (one that is sticky, or that
// anyone but its owner may write: through its group bits, or an access control
// list, whose mask shows in the group bits), a link is followed only when it
// belongs to the user or to the folder's owner. A link that someone else
// planted in a shared folder (a sticky /tmp, a world-writable program folder,
// a project folder of a group) is not followed, so it cannot lead a write into
// a file of the user's.

// What the folder that holds the file must be, besides the link rule above.
enum class FolderRule {
  kAny,
  // The user's own, and writable by no one else (no group or other write
  // bits): the user's private settings folder. A folder of that name that
  // someone else made, or opened to others, is neither read nor written. New
  // files in it are the user's alone (mode 0600). Not checked on Windows.
  kUsersPrivate,
  // For reading a value that others give the user (an administrator's start
  // value): the file, every folder on the way to it from the root and every
  // link followed belong to the user or root, and no one else may change
  // them: the file and the folders have no group or other write bits, except
  // a sticky folder such as /tmp, where no one else may rename or remove the
  // entry the walk takes. A file that any other user could have put there or
  // changed is not read, and no link leads into another user's file. Not
  // checked on Windows.
  kTrustedPath,
};

// Reads the regular file at `path` when it holds at most `maxBytes` bytes. A
// file that grows while it is read past `maxBytes` fails too: memory use stays
// bounded whatever is at that path (a FIFO or a device is not read at all).
// A folder that does not meet `rule` fails the read.
FileContent ReadFileWhole(const std::filesystem::path& path, std::size_t maxBytes,
                          FolderRule rule = FolderRule::kAny);

// The steps of a replacement, in order, for the fault-injection seam below.
enum class WriteStep {
  kCreateTemporary,  // before the temporary file is created
  kSetPermissions,   // after it is created, before it gets the file's owner and mode
  kWriteHalf,        // after the first half of the bytes went into it
  kFlush,            // before it is flushed to the disk
  kRename,           // before the file is checked to be the one read and replaced
};

// Called before each step; answering false makes that step fail as an I/O
// error would. Tests use it to prove that a failure anywhere leaves the old
// file whole and no temporary file behind, and to change the folder between
// the read and the replacement.
using WriteStepHook = std::function<bool(WriteStep)>;

// A temporary or probe file of ours (TemporaryNames.h) that a crashed write
// or probe left behind is removed by the next write to the same file once it
// is this old: a younger one may belong to a write still in progress in
// another process. Only regular files of the user's own are removed, never
// through a link.
inline constexpr std::chrono::seconds kLeftoverAge{60};

// Removes such leftovers of the file `fileName` in `folder` (POSIX; Windows
// removes its probe files itself and leaves nothing to sweep).
void RemoveLeftovers(const std::filesystem::path& folder, std::string_view fileName);

// Makes `bytes` the content of the file at `path`, whole or not at all: the
// bytes go into a new file in the same folder, are flushed to the disk and
// the new file is renamed over the old one. A file that could not be written
// in place (read-only, held by another program) is refused, as is a path that
// names no regular file, or a folder that does not meet `rule`. A symbolic
// link is followed where the link rule allows: the file it names is replaced
// and the link stays. Owner, group and permissions (POSIX):
// - a file of the user's own keeps its group and permissions;
// - root keeps another user's file that user's, with its group and permissions;
// - a file of someone else's becomes the user's; where the user is a member
//   of its group and the group may write it, it keeps that group and its
//   permissions, less others' right to write; otherwise it is a new file;
// - a new file gets 0644 less the umask, 0600 under FolderRule::kUsersPrivate.
// The file replaced is the one that stood there when the write began: when
// the name was given to another file meanwhile, or to a link, the write is
// refused. Answers false on any failure, leaving the file as it was and no
// temporary file behind. Removes leftovers of ours (see kLeftoverAge).
bool ReplaceFileWhole(const std::filesystem::path& path, std::string_view bytes,
                      const WriteStepHook& hook = {}, FolderRule rule = FolderRule::kAny);

// The new content for the content read (ReadOutcome::kRead or kMissing), or
// nullopt to write nothing.
using FileChange = std::function<std::optional<std::string>(const FileContent&)>;

// Reads the file at `path` as ReadFileWhole does, and replaces it as
// ReplaceFileWhole does with the content `change` makes of it. The path is
// resolved once: the file replaced is the very file that was read (same
// device and inode), or, when none was there, the name is still free. False
// when the file cannot be read whole, when `change` answers nullopt and on any
// failure of the replacement; the file is then left as it was.
bool UpdateFileWhole(const std::filesystem::path& path, std::size_t maxBytes,
                     const FileChange& change, const WriteStepHook& hook = {},
                     FolderRule rule = FolderRule::kAny);

// Whose the file at `path` is, as far as the choice of a settings file goes.
// The path is resolved as above (a link that is not followed gives kOther).
enum class Ownership {
  kNoFile,          // nothing at that path
  kUsers,           // a regular file of the user's own
  kAdministrators,  // a regular file of root's or of its folder's owner
  kOther,           // another user's file, or anything but a regular file
};
// On Windows every regular file counts as the user's own.
Ownership OwnershipOf(const std::filesystem::path& path);

// True when a regular file stands at `path` that ReadFileWhole would read
// under FolderRule::kTrustedPath. On Windows: when a regular file stands there.
bool IsTrustedFile(const std::filesystem::path& path);

}  // namespace lanxitong::files
