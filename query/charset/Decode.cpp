#include "query/charset/Decode.h"

#include <algorithm>

#include "text/LegacyCharset.h"

namespace lanxitong::charset {

namespace {

// Code units decoded at a time: small enough for the stack and the cache.
constexpr std::size_t kDecodePiece = 16 * 1024;

// One code unit for each byte, written once through a small buffer: sizing
// the text first would fill it with zeros, a second pass over fresh memory.
template <typename Map>
std::u16string DecodeEachByte(std::string_view bytes, Map map) {
  std::u16string text;
  text.reserve(bytes.size());
  char16_t piece[kDecodePiece];
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kDecodePiece);
    for (std::size_t i = 0; i < n; ++i) piece[i] = map(static_cast<unsigned char>(bytes[i]));
    text.append(piece, n);
    bytes.remove_prefix(n);
  }
  return text;
}

}  // namespace

std::u16string DecodeByteForCharacter(std::string_view bytes) {
  return DecodeEachByte(bytes, [](unsigned char byte) { return char16_t(byte); });
}

std::u16string DecodeAscii(std::string_view bytes) {
  return DecodeEachByte(
      bytes, [](unsigned char byte) { return byte < 0x80 ? char16_t(byte) : u'\uFFFD'; });
}

std::optional<std::u16string> DecodeWithConverter(const char* converterName,
                                                  std::string_view bytes) {
  std::optional<LegacyCharset> charset = LegacyCharset::Open(converterName);
  if (!charset) return std::nullopt;
  return charset->Decode(bytes);
}

std::u16string Decode(const CharsetDecoding& decoding, std::string_view bytes) {
  switch (decoding.decoding) {
    case Decoding::kByteForCharacter:
      return DecodeByteForCharacter(bytes);
    case Decoding::kAscii:
      return DecodeAscii(bytes);
    case Decoding::kConverter:
      if (std::optional<std::u16string> text = DecodeWithConverter(decoding.converter, bytes)) {
        return std::move(*text);
      }
      return DecodeByteForCharacter(bytes);
  }
  return DecodeByteForCharacter(bytes);
}

}  // namespace lanxitong::charset
