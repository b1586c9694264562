#include "text/LegacyCharset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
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

// GB18030 as ICU 76 reads it, on every ICU: the ICU versions read some of
// its bytes differently, and a page must not change with the system it is
// read on. ICU 73 took up the standard's 2022 edition, which gives 18
// two-byte codes their own characters in place of private-use ones, and
// ICU's own reading of A3A0 as the ideographic space. Up to ICU 72 these
// private-use characters come from those codes alone (no other sequence of
// one, two or four bytes gives them), so the newer character replaces them.
struct Gb18030Change {
  char16_t older;
  char16_t newer;
};
constexpr Gb18030Change kGb18030Changes[] = {
    {u'\uE5E5', u'\u3000'},  // A3A0
    {u'\uE78D', u'\uFE10'}, {u'\uE78E', u'\uFE12'}, {u'\uE78F', u'\uFE11'},
    {u'\uE790', u'\uFE13'}, {u'\uE791', u'\uFE14'}, {u'\uE792', u'\uFE15'},
    {u'\uE793', u'\uFE16'}, {u'\uE794', u'\uFE17'}, {u'\uE795', u'\uFE18'},
    {u'\uE796', u'\uFE19'},  // A6D9-A6DF, A6EC, A6ED, A6F3: vertical forms
    {u'\uE81E', u'\u9FB4'}, {u'\uE826', u'\u9FB5'}, {u'\uE82B', u'\u9FB6'},
    {u'\uE82C', u'\u9FB7'}, {u'\uE832', u'\u9FB8'}, {u'\uE843', u'\u9FB9'},
    {u'\uE854', u'\u9FBA'}, {u'\uE864', u'\u9FBB'},  // FE59 ... FEA0: ideographs
};

bool IsGb18030(UConverter* converter) {
  UErrorCode error = U_ZERO_ERROR;
  const char* name = ucnv_getName(converter, &error);
  // ICU's own name for it: "gb18030" up to ICU 72, "gb18030-2022" from 73.
  return U_SUCCESS(error) && name != nullptr &&
         (ucnv_compareNames(name, "gb18030") == 0 || ucnv_compareNames(name, "gb18030-2022") == 0);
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
  LegacyCharset charset(converter, IsGb18030(converter));
  ucnv_setToUCallBack(converter, WriteReplacementCharacter, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) Raise(error);
  return charset;
}

std::u16string LegacyCharset::Decode(std::string_view bytes) {
  ucnv_resetToUnicode(converter_.get());
  if (bytes.empty()) return std::u16string();
  if (gb18030_) return DecodeGb18030(bytes);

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

// A lone 0x80 in GB18030 begins no sequence of the standard: it is
// malformed, as ICU up to 72 reads it (ICU 73 on reads it as U+20AC, the
// reading of GBK). Each character's first byte is known from ICU's offsets,
// so the character that a lone 0x80 gave is replaced. The bytes go in pieces
// with room for all the text they can give (at most one code unit a byte,
// plus three bytes of a sequence cut at the piece before), so every
// character of a piece's own bytes has its offset.
std::u16string LegacyCharset::DecodeGb18030(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  constexpr std::size_t kRoom = kPiece + 8;
  UChar piece[kRoom];
  int32_t offsets[kRoom];
  const char* source = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  bool more = true;
  while (more) {
    const char* const start = source;
    const char* const sourceLimit = start + std::min<std::size_t>(kPiece, std::size_t(end - start));
    UChar* target = piece;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter_.get(), &target, piece + kRoom, &source, sourceLimit, offsets,
                   /*flush=*/sourceLimit == end, &error);
    const bool overflow = error == U_BUFFER_OVERFLOW_ERROR;  // the rest comes next time
    if (U_FAILURE(error) && !overflow) Raise(error);
    const std::size_t written = std::size_t(target - piece);
    for (std::size_t i = 0; i < written; ++i) {
      if (offsets[i] >= 0 && start[offsets[i]] == '\x80') piece[i] = u'\uFFFD';
      if (piece[i] < kGb18030Changes[0].older || piece[i] > u'\uE864') continue;
      for (const Gb18030Change& change : kGb18030Changes) {
        if (piece[i] == change.older) piece[i] = change.newer;
      }
    }
    text.append(piece, written);
    more = overflow || source < end;
  }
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
