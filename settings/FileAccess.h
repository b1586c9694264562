// Reading a small file whole, and replacing a file whole or not at all.
//
// POSIX: the safe-folder rule. A file is read or written only in a folder
// that, as opened (checked on the descriptor, not again by its path), is the
// user's own and that nobody else may write: no group or other write bits, not
// sticky. Nobody else can then put a name in it, so a link found there is the
// user's (or root's) and is followed, to a file under the same rule. Windows
// checks no owners: a folder's access control list decides who may change it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lanxitong::files {

enum class ReadOutcome {
  kRead,     // `bytes` holds the whole file
  kMissing,  // no file of that name in its folder
  kFailed,   // not a regular file, unreadable, too large, or a folder the rule refuses
};

struct FileContent {
  ReadOutcome outcome = ReadOutcome::kFailed;
  std::string bytes;
};

// Reads the regular file at `path` when it holds at most `maxBytes` bytes,
// also when it grows while it is read: memory stays bounded whatever stands
// there (a FIFO or a device is not read at all).
FileContent ReadFileWhole(const std::filesystem::path& path, std::size_t maxBytes);

// The steps of a replacement, in order, for the fault-injection seam below.
enum class WriteStep {
  kCreateTemporary,  // before the temporary file is created
  kSetPermissions,   // after it is created, before it gets the file's permissions
  kWriteHalf,        // after the first half of the bytes went into it
  kFlush,            // before it is flushed to the disk
  kRename,           // before the file is checked to be the one read and replaced
};

// Called before each step; answering false fails that step as an I/O error
// would. Tests change the folder there and prove that nothing is lost.
using WriteStepHook = std::function<bool(WriteStep)>;

// The new content for the content read (kRead or kMissing); nullopt: write nothing.
using FileChange = std::function<std::optional<std::string>(const FileContent&)>;

// Reads the file at `path` as ReadFileWhole does and replaces it with what
// `change` makes of it: the bytes go into a temporary file in the same folder
// (on Linux one without a name until it is complete, so a killed write leaves
// nothing), are flushed and renamed over the file. A link is followed and
// stays. The file keeps its permissions (its group too where the user may give
// it); a new file is 0600. The file replaced is the very file that was read,
// or the name is still free: anything else put there meanwhile is refused.
// False on any failure, a file that is there but cannot be read whole
// included; the file is then left as it was, with no temporary file behind.
bool UpdateFileWhole(const std::filesystem::path& path, std::size_t maxBytes,
                     const FileChange& change, const WriteStepHook& hook = {});

// POSIX: true when `folder`, as opened, meets the safe-folder rule and the
// user may make files in it.
bool IsSafeFolderForWriting(const std::filesystem::path& folder);

}  // namespace lanxitong::files
