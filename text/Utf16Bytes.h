// UTF-16 code units as bytes, in either byte order: the form of a UTF-16
// file. Code units are taken and written as they are, so a text with an
// unpaired surrogate goes through unchanged both ways.
#pragma once

#include <string>
#include <string_view>

namespace lanxitong {

enum class ByteOrder { kLittleEndian, kBigEndian };

// The code unit stored in the two bytes at `two`.
constexpr char16_t ReadUtf16Unit(const char* two, ByteOrder order) {
  const auto first = static_cast<unsigned char>(two[0]);
  const auto second = static_cast<unsigned char>(two[1]);
  return order == ByteOrder::kLittleEndian ? static_cast<char16_t>(first | second << 8)
                                           : static_cast<char16_t>(first << 8 | second);
}

// Appends two bytes for each code unit of `text` to `out`.
inline void AppendUtf16Bytes(std::u16string_view text, ByteOrder order, std::string& out) {
  out.reserve(out.size() + 2 * text.size());
  for (const char16_t c : text) {
    const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    out += order == ByteOrder::kLittleEndian ? low : high;
    out += order == ByteOrder::kLittleEndian ? high : low;
  }
}

}  // namespace lanxitong
