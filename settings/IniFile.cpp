#include "settings/IniFile.h"

#include <optional>
#include <utility>

#include "settings/FileAccess.h"
#include "settings/IniText.h"

namespace lanxitong {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// At most MaxValueLength units, never ending on the first half of a pair: a
// lone surrogate could not be written back to a UTF-8 or GBK file.
std::u16string Limited(std::u16string_view text) {
  if (text.size() > IniFile::MaxValueLength) {
    text = text.substr(0, IniFile::MaxValueLength);
    if (IsHighSurrogate(text.back())) text.remove_suffix(1);
  }
  return std::u16string(text);
}

std::string Utf8(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return path.generic_string();  // a Windows path holding an unpaired surrogate
  }
}

}  // namespace

IniFile::IniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view ident,
                                   std::u16string_view defaultValue) const {
  std::optional<std::u16string> value;
  try {
    const files::FileContent content = files::ReadFileWhole(fileName_, MaxFileBytes);
    if (content.outcome == files::ReadOutcome::kRead) {
      value = ini::FindValue(content.bytes, section, ident);
    }
  } catch (const std::exception&) {
    value.reset();  // a read never fails: whatever went wrong, the default
  }
  return Limited(value ? *value : defaultValue);
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view ident,
                          std::u16string_view value) {
  bool written = false;
  try {
    // Read, changed and replaced in one: the file replaced is the one read.
    // A file that is there but cannot be read whole is not replaced: its
    // content would be lost.
    written = files::UpdateFileWhole(
        fileName_, MaxFileBytes,
        [&](const files::FileContent& content) -> std::optional<std::string> {
          std::optional<std::string> updated = ini::SetValue(content.bytes, section, ident, value);
          // A file grown past the limit could no longer be read back.
          if (updated && updated->size() > MaxFileBytes) return std::nullopt;
          return updated;
        });
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) throw SettingsWriteError("Unable to write to " + Utf8(fileName_));
}

}  // namespace lanxitong
