#include "text/LegacyCharset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <new>
#include <stdexcept>

namespace lanxitong {

namespace {

// Code units or bytes converted at a time: small enough for the stack and the
// cache.
constexpr std::size_t kPiece = 16 * 1024;

[[noreturn]] void Raise(UErrorCode error) {
  if (error == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw std::runtime_error(std::string("ICU conversion failed: ") + u_errorName(error));
}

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

// Converts `text` through a small buffer appended to the result; answers
// the ICU error of the last step.
UErrorCode EncodeInto(UConverter* converter, std::u16string_view text, std::string& out) {
  ucnv_resetFromUnicode(converter);
  char piece[kPiece];
  const UChar* source = text.data();
  const UChar* const sourceLimit = text.data() + text.size();
  UErrorCode error;
  do {
    char* target = piece;
    error = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, piece + kPiece, &source, sourceLimit, nullptr,
                     /*flush=*/true, &error);
    out.append(piece, std::size_t(target - piece));
  } while (error == U_BUFFER_OVERFLOW_ERROR);
  return error;
}

}  // namespace

void LegacyCharset::Closer::operator()(UConverter* converter) const { ucnv_close(converter); }

std::optional<LegacyCharset> LegacyCharset::Open(const char* converterName) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converterName, &error);
  if (error == U_MEMORY_ALLOCATION_ERROR) {
    ucnv_close(converter);
    Raise(error);
  }
  if (U_FAILURE(error) || converter == nullptr) return std::nullopt;
  LegacyCharset charset(converter);
  ucnv_setToUCallBack(converter, WriteReplacementCharacter, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) Raise(error);
  return charset;
}

std::u16string LegacyCharset::Decode(std::string_view bytes) {
  ucnv_resetToUnicode(converter_.get());
  if (bytes.empty()) return std::u16string();

  // ICU writes into a small buffer that is appended to the text: the text is
  // written once, and only as far as the bytes go. Sizing the text up front
  // and letting ICU write into it would fill it with zeros first, a second
  // pass over fresh memory that costs as much as the decoding itself on a
  // large page. Most charsets give at most one code unit per byte, so the
  // byte count is room enough; the few that give more grow the text as they go.
  std::u16string text;
  text.reserve(bytes.size());
  UChar piece[kPiece];
  const char* source = bytes.data();
  const char* const sourceLimit = bytes.data() + bytes.size();
  UErrorCode error;
  do {
    UChar* target = piece;
    error = U_ZERO_ERROR;
    ucnv_toUnicode(converter_.get(), &target, piece + kPiece, &source, sourceLimit, nullptr,
                   /*flush=*/true, &error);
    text.append(piece, std::size_t(target - piece));
  } while (error == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(error)) Raise(error);
  return text;
}

std::optional<std::string> LegacyCharset::Encode(std::u16string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  // Stop at the first character the charset lacks rather than writing a
  // substitute.
  ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
  if (U_FAILURE(error)) Raise(error);
  std::string out;
  error = EncodeInto(converter_.get(), text, out);
  if (error == U_MEMORY_ALLOCATION_ERROR) Raise(error);
  if (U_FAILURE(error)) return std::nullopt;
  return out;
}

std::string LegacyCharset::EncodeWithSubstitute(std::u16string_view text, char substitute) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                        nullptr, &error);
  ucnv_setSubstChars(converter_.get(), &substitute, 1, &error);
  if (U_FAILURE(error)) Raise(error);
  std::string out;
  error = EncodeInto(converter_.get(), text, out);
  if (U_FAILURE(error)) Raise(error);
  return out;
}

}  // namespace lanxitong
