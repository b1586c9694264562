// The names of the short-lived files made beside a file: the temporary file
// that replaces it, and the file that probes whether its folder takes new
// files. Both are hidden, carry the file's name and a random part, and end in
// a suffix of their own, so that leftovers are recognised by the exact name.
#pragma once

#include <string>
#include <string_view>

namespace lanxitong::files {

enum class ScratchKind {
  kTemporary,  // ".tmp": the new content of a replacement
  kProbe,      // ".probe": made and removed at once to see that a folder takes files
};

// "." + fileName + "." + 16 lowercase hexadecimal digits + ".tmp" or ".probe".
// A fresh random part each time; `attempt` keeps tries apart when the random
// source repeats.
std::string ScratchName(std::string_view fileName, ScratchKind kind, int attempt);

// True when `entry` is exactly such a name for `fileName`.
bool IsScratchName(std::string_view entry, std::string_view fileName, ScratchKind kind);

// True when `entry` is the name of a temporary file that a replacement of the
// file named `fileName` creates beside it (ScratchKind::kTemporary).
bool IsTemporaryName(std::string_view entry, std::string_view fileName);

}  // namespace lanxitong::files
