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
// and a little more strictly: in a folder that is sticky or writable by
// others, a link is followed only when it belongs to the user or to the
// folder's owner. A link that someone else planted in a shared folder (a
// sticky /tmp, a world-writable program folder) is not followed, so it cannot
// lead a write into a file of the user's.

// Reads the regular file at `path` when it holds at most `maxBytes` bytes. A
// file that grows while it is read past `maxBytes` fails too: memory use stays
// bounded whatever is at that path (a FIFO or a device is not read at all).
FileContent ReadFileWhole(const std::filesystem::path& path, std::size_t maxBytes);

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

// A temporary file of ours that a crashed write left behind is removed by the
// next write to the same file once it is this old: a younger one may belong
// to a write still in progress in another process.
inline constexpr std::chrono::seconds kLeftoverAge{60};

// True when `entry` is the name of a temporary file that a replacement of the
// file named `fileName` creates beside it: "." + fileName + "." + 16 lowercase
// hexadecimal digits + ".tmp".
bool IsTemporaryName(std::string_view entry, std::string_view fileName);

// Makes `bytes` the content of the file at `path`, whole or not at all: the
// bytes go into a new file in the same folder, are flushed to the disk and
// the new file is renamed over the old one. A file that could not be written
// in place (read-only, held by another program) is refused, as is a path that
// names no regular file. A symbolic link is followed where the rule above
// allows: the file it names is replaced and the link stays. An existing
// file's permissions and group are kept, and its owner where allowed. The
// file replaced is the one that stood there when the write began: when the
// name was given to another file meanwhile, or to a link, the write is
// refused. Answers false on any failure, leaving the file as it was and no
// temporary file behind. Removes temporary files of ours that earlier,
// crashed writes of the same file left (older than kLeftoverAge).
bool ReplaceFileWhole(const std::filesystem::path& path, std::string_view bytes,
                      const WriteStepHook& hook = {});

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
                     const FileChange& change, const WriteStepHook& hook = {});

}  // namespace lanxitong::files
