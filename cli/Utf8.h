// Conversions between the terminal's UTF-8 and the UTF-16 texts of the query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanxitong::cli {

// The UTF-16 form of well-formed UTF-8; nothing when the bytes are not
// (overlong forms, surrogates, code points above U+10FFFF, cut sequences).
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes);

// The UTF-8 form of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace lanxitong::cli
