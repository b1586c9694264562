// Turning the bytes of a page into UTF-16 text by a charset's decoding.
// Malformed and unmapped byte sequences become U+FFFD, never an error; a
// byte-order mark is decoded like any other bytes and so stays in the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "query/charset/CharsetNames.h"

namespace lanxitong::charset {

// Each byte becomes the code unit of the same value, as in ISO-8859-1.
std::u16string DecodeByteForCharacter(std::string_view bytes);

// Bytes below 0x80 as in ISO-8859-1, every other byte U+FFFD.
std::u16string DecodeAscii(std::string_view bytes);

// Through the ICU converter of that name; nothing when ICU has no such
// converter. In UTF-16 an odd byte at the end becomes U+FFFD, and so does an
// unpaired surrogate. Raises std::bad_alloc when ICU runs out of memory.
std::optional<std::u16string> DecodeWithConverter(const char* converterName,
                                                  std::string_view bytes);

// By the given decoding; a converter that ICU lacks decodes byte for character.
std::u16string Decode(const CharsetDecoding& decoding, std::string_view bytes);

}  // namespace lanxitong::charset
