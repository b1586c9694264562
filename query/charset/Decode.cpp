#include "query/charset/Decode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "text/HugePages.h"

namespace lanxitong::charset {

namespace {

// Code units decoded at a time: small enough for the stack and the cache.
constexpr std::size_t kDecodePiece = 16 * 1024;

// ICU's own substitution writes U+001A for an unmapped byte of some
// single-byte code pages; every malformed or unmapped sequence becomes U+FFFD
// here instead.
void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr UChar kReplacement = u'\uFFFD';
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

// One code unit for each byte, written once through a small buffer: sizing
// the text first would fill it with zeros, a second pass over fresh memory.
template <typename Map>
std::u16string DecodeEachByte(std::string_view bytes, Map map) {
  std::u16string text;
  ReserveLarge(text, bytes.size());
  char16_t piece[kDecodePiece];
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kDecodePiece);
    for (std::size_t i = 0; i < n; ++i) piece[i] = map(static_cast<unsigned char>(bytes[i]));
    text.append(piece, n);
    bytes.remove_prefix(n);
  }
  return text;
}

[[noreturn]] void Raise(UErrorCode error) {
  if (error == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw std::runtime_error(std::string("ICU conversion failed: ") + u_errorName(error));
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
  UErrorCode error = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      ucnv_open(converterName, &error), &ucnv_close);
  if (error == U_MEMORY_ALLOCATION_ERROR) Raise(error);
  if (U_FAILURE(error)) return std::nullopt;
  ucnv_setToUCallBack(converter.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr,
                      &error);
  if (U_FAILURE(error)) Raise(error);
  if (bytes.empty()) return std::u16string();

  // ICU writes into a small buffer that is appended to the text: the text is
  // written once, and only as far as the page goes. Sizing the text up front
  // and letting ICU write into it would fill it with zeros first, a second
  // pass over fresh memory that costs as much as the decoding itself on a
  // large page. Most charsets give at most one code unit per byte, so the
  // body's size is room enough; the few that give more grow the text as they go.
  std::u16string text;
  ReserveLarge(text, bytes.size());
  UChar piece[kDecodePiece];
  const char* source = bytes.data();
  const char* const sourceLimit = bytes.data() + bytes.size();
  do {
    UChar* target = piece;
    error = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, piece + kDecodePiece, &source, sourceLimit, nullptr,
                   /*flush=*/true, &error);
    text.append(piece, std::size_t(target - piece));
  } while (error == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(error)) Raise(error);
  return text;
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
