// The INI text itself: finding a value in, and setting a value into, the bytes
// of a settings file, in whatever encoding the file already has. No file I/O.
//
// The bytes are never decoded or re-encoded as a whole: lines are found on the
// code units of the file's encoding, only the names and the value concerned are
// decoded, and a write splices newly encoded text between untouched bytes, so
// every other line stays byte for byte as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanxitong::ini {

// The encodings a settings file may have. A file with no byte order mark is
// UTF-8 when its bytes are valid UTF-8, and GBK (code page 936, what a Windows
// program on a Chinese system writes) otherwise. A new file is UTF-8 with no
// byte order mark.
enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kGbk };

Encoding DetectEncoding(std::string_view bytes);

// The value of key `ident` in the first section named `section`, untruncated;
// nullopt when there is no such section or no such key in it. Names match
// after trimming blanks (space, tab) on both sides, ASCII letters without
// regard to case; the first of two equal keys wins. The value is everything
// after the first "=" of the key line up to the line's end, blanks included.
std::optional<std::u16string> FindValue(std::string_view bytes, std::u16string_view section,
                                        std::u16string_view ident);

// The bytes of the file after making `value` the value of `ident` in
// `section`: the value of an existing key is replaced, a missing key is added
// after the last non-blank line of the section, a missing section is added at
// the end of the file. nullopt when the change cannot be stored faithfully:
//  - a CR or LF in any of the three texts, an "=" in `ident`, or an `ident`
//    that would read back as a section header or a comment;
//  - a text that the file's encoding cannot hold (an unpaired surrogate in
//    UTF-8 or GBK, a character outside GBK);
//  - a UTF-16 file of odd length (damaged; new units would be misaligned);
//  - a result that would not read back as `value` (checked every time).
std::optional<std::string> SetValue(std::string_view bytes, std::u16string_view section,
                                    std::u16string_view ident, std::u16string_view value);

}  // namespace lanxitong::ini
