// The settings file: an INI (private-profile) file read and written key by key.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lanxitong {

// Raised when a value cannot be written; the message is
// "Unable to write to <full path of the file>" (UTF-8).
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bound to one file name. Holds nothing but that name: every read and every
// write goes to the file itself, and no file is kept open between calls.
class TIniFile {
 public:
  explicit TIniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return fileName_; }

  // The value of key `ident` in `section` (names match without regard to
  // letter case; the first of two equal keys wins), at most 2047 code units;
  // `defaultValue` when the file, section or key is missing or unreadable.
  // Never fails.
  std::u16string ReadString(std::u16string_view section, std::u16string_view ident,
                            std::u16string_view defaultValue) const;

  // Makes `value` the value of key `ident` in `section`, creating the file,
  // the section or the key as needed; every other line stays as it was. The
  // file is replaced whole or not at all. Throws EIniFileException.
  void WriteString(std::u16string_view section, std::u16string_view ident,
                   std::u16string_view value);

 private:
  std::filesystem::path fileName_;
};

}  // namespace lanxitong
