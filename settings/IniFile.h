// The settings file: an INI (private-profile) file read and written key by key.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lanxitong {

// Raised when a value cannot be written; the message is
// "Unable to write to <full path of the file>" (UTF-8).
class SettingsWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bound to one file name. Holds nothing but that name: every read and every
// write goes to the file itself, and no file is kept open between calls. On
// POSIX the file's folder must meet the safe-folder rule (FileAccess.h), or
// the file reads as missing and refuses every write.
//
// The file may be UTF-8 (with or without a byte order mark), UTF-16 with a
// byte order mark, or GBK; a write keeps its encoding, and a new file is
// UTF-8 without a byte order mark.
class IniFile {
 public:
  // A file larger than this is not read: ReadString answers the default and
  // WriteString raises, leaving the file alone. Nor does a write make a file
  // larger than this. A settings file holds a few dozen bytes; the bound keeps
  // memory use small whatever is found at that path.
  static constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;
  // The longest answer of ReadString, in UTF-16 code units.
  static constexpr std::size_t MaxValueLength = 2047;

  explicit IniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return fileName_; }

  // The value of key `ident` in `section` (names match without regard to
  // blanks around them and to the case of ASCII letters; the first of two
  // equal sections, and the first of two equal keys in it, win): everything
  // after the "=" of the key line, blanks included. At most MaxValueLength
  // code units: a longer value is cut there, one unit shorter when the cut
  // would split a surrogate pair. `defaultValue` (cut the same way) when the
  // file, section or key is missing or the file cannot be read. Never fails.
  std::u16string ReadString(std::u16string_view section, std::u16string_view ident,
                            std::u16string_view defaultValue) const;

  // Makes `value` the value of key `ident` in `section`, unchanged, creating
  // the file, the section (at the end of the file) or the key (after the last
  // non-blank line of its section) as needed; every other byte of the file
  // stays as it was. The file is replaced whole or not at all.
  // Throws SettingsWriteError when the file cannot be written, and when the
  // text cannot be stored faithfully: a CR or LF in any argument (it would
  // split the line), an "=" in `ident` or an `ident` that would read as a
  // header or a comment, a character the file's encoding cannot hold (no "?"
  // is written in its place), a damaged UTF-16 file of odd length, a file
  // larger than MaxFileBytes before or after the change.
  void WriteString(std::u16string_view section, std::u16string_view ident,
                   std::u16string_view value);

 private:
  std::filesystem::path fileName_;
};

}  // namespace lanxitong
