/*
 * Converts between UTF-16 and UTF-8 and checks either form for well-formedness. Each converter
 * alternates between an SSE2 loop for runs of ASCII, where SSE2 is available, and a scalar step
 * over a small block of anything else; both move the same read and write pointers. The scalar step
 * handles all non-ASCII and malformed input, so the vector loop affects speed and not the result.
 * ToUtf8 and FromUtf8 allocate the worst-case size, convert into it and trim to the count
 * returned.
 */
#include "text/Utf8.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lanxitong {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Encodes the code units from p up to `stop` (a surrogate pair that starts
// before `stop` is taken whole, so p may end one past it).
void EncodeSlow(const char16_t*& p, const char16_t* stop, const char16_t* end, unsigned char*& o) {
  while (p < stop) {
    const std::uint32_t c = *p;
    if (c < 0x80) {
      *o++ = static_cast<unsigned char>(c);
      ++p;
    } else if (c < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      ++p;
    } else if (c < 0xD800 || c > 0xDFFF) {
      *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      ++p;
    } else if (c <= 0xDBFF && end - p >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Reading
      // p[1] is in range because the condition measured against end, not stop.
      const std::uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      p += 2;
    } else {
      // An unpaired surrogate: U+FFFD.
      *o++ = 0xEF;
      *o++ = 0xBF;
      *o++ = 0xBD;
      ++p;
    }
  }
}

// Decodes the sequences that start before `stop` (the last one may run past
// it, never past end).
void DecodeSlow(const unsigned char*& p, const unsigned char* stop, const unsigned char* end,
                char16_t*& o) {
  while (p < stop) {
    const std::uint32_t b0 = *p;
    // Measured to end rather than stop, so that a sequence crossing the block boundary is decoded
    // whole and not taken as cut short.
    const std::ptrdiff_t left = end - p;
    if (b0 < 0x80) {
      *o++ = static_cast<char16_t>(b0);
      p += 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (left >= 2 && IsContinuation(p[1])) {
        *o++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
        p += 2;
      } else {
        *o++ = kReplacement;
        // Only the lead is skipped, and the next byte is looked at afresh: C3 41 gives U+FFFD and
        // then "A".
        p += 1;
      }
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      // E0 needs A0..BF next (no overlong form); ED needs 80..9F (no surrogates).
      const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
      if (left < 2 || p[1] < lo || p[1] > hi) {
        *o++ = kReplacement;
        // The rejected second byte is not consumed. ED A0 80 therefore gives three U+FFFD: one for
        // ED, then one for each stray continuation byte.
        p += 1;
      } else if (left < 3 || !IsContinuation(p[2])) {
        *o++ = kReplacement;
        // The lead and its valid second byte count as one bad unit: E2 82 41 gives a single U+FFFD
        // and then "A".
        p += 2;
      } else {
        *o++ = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F));
        p += 3;
      }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      // F0 needs 90..BF next (no overlong form); F4 needs 80..8F (at most U+10FFFF).
      const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
      if (left < 2 || p[1] < lo || p[1] > hi) {
        *o++ = kReplacement;
        p += 1;
      } else if (left < 3 || !IsContinuation(p[2])) {
        *o++ = kReplacement;
        p += 2;
      } else if (left < 4 || !IsContinuation(p[3])) {
        *o++ = kReplacement;
        p += 3;
      } else {
        // The second-byte range keeps cp within 10000..10FFFF, so cp - 0x10000 fits the 20 bits of
        // a surrogate pair. F0 9F 98 80 gives 0x1F600, then D83D DE00.
        const std::uint32_t cp =
            ((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        p += 4;
      }
    } else {
      // A continuation byte with no lead, C0, C1 or F5..FF.
      *o++ = kReplacement;
      p += 1;
    }
  }
}

}  // namespace

std::size_t EncodeUtf8(std::u16string_view text, char* out) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  while (p < end) {
#if defined(__SSE2__)
    // Runs of ASCII, eight code units at a time.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (end - p >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A lane compares equal only when its unit is below 0x80, so a mask of FFFF means that all
      // eight units are ASCII.
      const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128());
      if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
      // Narrows the units to bytes and stores just eight of them, so the write stays within the
      // room for eight units.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      p += 8;
      o += 8;
    }
#endif
    // After at most eight units (nine when a pair straddles stop) the ASCII loop gets another try,
    // so one accented letter does not slow down the rest of a text.
    const char16_t* stop = end - p > 8 ? p + 8 : end;
    EncodeSlow(p, stop, end, o);
  }
  return static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out));
}

std::size_t DecodeUtf8(std::string_view utf8, char16_t* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = p + utf8.size();
  char16_t* o = out;
  while (p < end) {
#if defined(__SSE2__)
    // Runs of ASCII, sixteen bytes at a time.
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // The mask collects the top bit of each byte; a nonzero one means that some byte is not
      // ASCII.
      if (_mm_movemask_epi8(v) != 0) break;
      const __m128i zero = _mm_setzero_si128();
      // Interleaving with zeros widens each byte to a 16-bit unit, the low eight bytes here and
      // the high eight below.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
      p += 16;
      o += 16;
    }
#endif
    const unsigned char* stop = end - p > 16 ? p + 16 : end;
    DecodeSlow(p, stop, end, o);
  }
  return static_cast<std::size_t>(o - out);
}

std::string ToUtf8(std::u16string_view text) {
  // Three bytes a unit is the worst case: a surrogate pair takes four bytes for its two units.
  std::string out(MaxUtf8Bytes(text.size()), '\0');
  out.resize(EncodeUtf8(text, out.data()));
  return out;
}

std::u16string FromUtf8(std::string_view utf8) {
  // No byte yields more than one unit: a four-byte sequence makes two, a bad byte one.
  std::u16string out(utf8.size(), u'\0');
  out.resize(DecodeUtf8(utf8, out.data()));
  return out;
}

bool IsWellFormedUtf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // The sequence takes extra + 1 bytes. Checking this first keeps the reads of p[1] to p[extra]
    // inside the text.
    if (static_cast<std::size_t>(end - p) <= extra) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i <= extra; ++i) {
      if (!IsContinuation(p[i])) return false;
    }
    p += extra + 1;
  }
  return true;
}

bool IsWellFormedUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    // Catches a low surrogate that comes first, a high one at the very end, and a high one without
    // a low one after it. The end test must precede the reads of text[i + 1].
    if (c > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
      return false;
    }
    // Steps over the low half, which the next round would otherwise report as unpaired.
    ++i;
  }
  return true;
}

}  // namespace lanxitong
