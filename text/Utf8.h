// Conversion between UTF-16 texts and UTF-8 bytes, the form texts take at the
// edges (files, terminal, PCRE2). Both directions never fail: an unpaired
// surrogate, or a malformed UTF-8 sequence, becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanxitong {

// Room that EncodeUtf8 needs for a text of `units` code units.
constexpr std::size_t MaxUtf8Bytes(std::size_t units) { return units * 3; }

// Writes the UTF-8 form of text to out, which has room for
// MaxUtf8Bytes(text.size()) bytes; answers the number of bytes written. Each
// unpaired surrogate code unit becomes U+FFFD.
std::size_t EncodeUtf8(std::u16string_view text, char* out);

// Writes the UTF-16 form of utf8 to out, which has room for utf8.size() code
// units; answers the number of code units written. Each maximal ill-formed
// subsequence becomes one U+FFFD, as Unicode recommends.
std::size_t DecodeUtf8(std::string_view utf8, char16_t* out);

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view utf8);

// True when `utf8` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool IsWellFormedUtf8(std::string_view utf8);

// True when `text` holds no unpaired surrogate code unit.
bool IsWellFormedUtf16(std::u16string_view text);

}  // namespace lanxitong
