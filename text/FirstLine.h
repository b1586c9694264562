// The part of a text before its first line break, as a single-line text box
// takes a pasted text: a number copied "as a line" arrives with its CR LF or
// LF, and only what stands before it is the number.
#pragma once

#include <cstddef>
#include <string_view>

namespace lanxitong {

// The text up to, not including, its first CR or LF; the whole text when it
// has neither. Other line separators (U+0085, U+2028, VT, FF) are kept: they
// are no line ending that a copy of a line brings along.
constexpr std::u16string_view UpToFirstLineBreak(std::u16string_view text) {
  const std::size_t end = text.find_first_of(u"\r\n");
  return end == std::u16string_view::npos ? text : text.substr(0, end);
}

// The same for UTF-8 bytes; CR and LF never occur inside a multi-byte
// sequence, so the cut never splits a character.
constexpr std::string_view UpToFirstLineBreak(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace lanxitong
