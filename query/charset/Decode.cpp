#include "charset/Decode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace lanxitong::charset {

namespace {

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

[[noreturn]] void Raise(UErrorCode error) {
  if (error == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw std::runtime_error(std::string("ICU conversion failed: ") + u_errorName(error));
}

}  // namespace

std::u16string DecodeByteForCharacter(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

std::u16string DecodeAscii(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = byte < 0x80 ? char16_t(byte) : u'\uFFFD';
  }
  return text;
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

  // Most charsets give at most one code unit per byte, so the body's size is
  // a good first size; the few that give more grow the text as they go.
  std::u16string text(std::max<std::size_t>(bytes.size(), 16), u'\0');
  const char* source = bytes.data();
  const char* const sourceLimit = bytes.data() + bytes.size();
  std::size_t written = 0;
  for (;;) {
    UChar* target = text.data() + written;
    error = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, text.data() + text.size(), &source, sourceLimit,
                   nullptr, /*flush=*/true, &error);
    written = std::size_t(target - text.data());
    if (error != U_BUFFER_OVERFLOW_ERROR) break;
    text.resize(text.size() * 2);
  }
  if (U_FAILURE(error)) Raise(error);
  text.resize(written);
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
