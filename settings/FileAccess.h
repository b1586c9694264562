// Reading a small file whole, and replacing a file whole or not at all.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lanxitong::files {

enum class ReadOutcome {
  Read,     // `bytes` holds the whole file
  Missing,  // nothing at that path (the folder exists or not)
  Failed,   // not a regular file, unreadable, or larger than allowed
};

struct FileContent {
  ReadOutcome outcome = ReadOutcome::Failed;
  std::string bytes;
};

// Reads the regular file at `path` when it holds at most `maxBytes` bytes. A
// file that grows while it is read past `maxBytes` fails too: memory use stays
// bounded whatever is at that path (a FIFO or a device is not read at all).
FileContent ReadFileWhole(const std::filesystem::path& path, std::size_t maxBytes);

// The steps of a replacement, in order, for the fault-injection seam below.
enum class WriteStep {
  CreateTemporary,  // before the temporary file is created
  WriteHalf,        // after the first half of the bytes went into it
  Flush,            // before it is flushed to the disk
  Rename,           // before it is renamed over the file
};

// Called before each step; answering false makes that step fail as an I/O
// error would. Tests use it to prove that a failure anywhere leaves the old
// file whole and no temporary file behind.
using WriteStepHook = std::function<bool(WriteStep)>;

// Makes `bytes` the content of the file at `path`, whole or not at all: the
// bytes go into a new file in the same folder, are flushed to the disk and
// the new file is renamed over the old one. A file that could not be written
// in place (read-only, held by another program) is refused, as is a path that
// names no regular file. A symbolic link is followed: the file it names is
// replaced and the link stays. An existing file's permissions are kept.
// Answers false on any failure, leaving the file as it was and no temporary
// file behind.
bool ReplaceFileWhole(const std::filesystem::path& path, std::string_view bytes,
                      const WriteStepHook& hook = {});

}  // namespace lanxitong::files
