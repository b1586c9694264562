// IsControlOrUnseen: which characters a report must not write as they are.
// Each range below is checked at both ends and just outside them. Every code
// point here had the same properties in Unicode 15.0 (ICU 72, Debian 12) and
// 16.0 (ICU 76, Debian 13), so the table holds with either.
#include <gtest/gtest.h>

#include "text/UnseenCharacters.h"

namespace lanxitong {
namespace {

// Both ends are inclusive, and the code points just outside a row must not be reported. Two rows
// that touch would therefore fail each other's neighbour check, so adjoining ranges have to be
// written as one row.
struct UnseenRange {
  char32_t first;
  char32_t last;
  const char* what;
};

// first | last | what
constexpr UnseenRange kUnseen[] = {
    {0x0000, 0x001F, "C0 controls, tab among them"},
    {0x007F, 0x009F, "DEL and the C1 controls"},
    {0x00AD, 0x00AD, "soft hyphen"},
    {0x034F, 0x034F, "combining grapheme joiner"},
    {0x061C, 0x061C, "Arabic letter mark"},
    {0x115F, 0x1160, "Hangul choseong and jungseong fillers"},
    {0x17B4, 0x17B5, "Khmer inherent vowels"},
    {0x180B, 0x180F, "Mongolian free variation selectors and vowel separator"},
    {0x200B, 0x200F, "zero-width space, joiners, left-to-right and right-to-left marks"},
    {0x2028, 0x202E, "line and paragraph separators, embeddings and overrides"},
    {0x2060, 0x206F, "word joiner, invisible operators, isolates, deprecated format characters"},
    {0x3164, 0x3164, "Hangul filler"},
    {0xFE00, 0xFE0F, "variation selectors"},
    {0xFEFF, 0xFEFF, "byte order mark"},
    {0xFFA0, 0xFFA0, "half-width Hangul filler"},
    {0xFFF0, 0xFFFB, "unassigned default-ignorables and interlinear annotation marks"},
    {0x13430, 0x1343F, "Egyptian hieroglyph format controls"},
    {0x1BCA0, 0x1BCA3, "shorthand format controls"},
    {0x1D173, 0x1D17A, "musical symbol format controls"},
    {0xE0000, 0xE0FFF, "tags, variation selectors supplement, their unassigned block"},
};

TEST(UnseenCharactersTest, EachRangeAndNothingBesideIt) {
  for (const UnseenRange& range : kUnseen) {
    // The assertions below print a bare hexadecimal number, so the trace tells which row it
    // belongs to.
    SCOPED_TRACE(range.what);
    // The walk stops at the first code point the function lets through, so c gets beyond the end
    // only if the whole range is reported. For the soft hyphen it goes from 0xAD to 0xAE; had
    // 0x200D passed, it would stop there and the failure would print 200d.
    char32_t c = range.first;
    while (c <= range.last && IsControlOrUnseen(c)) ++c;
    EXPECT_GT(c, range.last) << "passes: " << std::hex << static_cast<unsigned>(c);
    // The first row starts at 0 and has no lower neighbour: char32_t is unsigned, so 0 - 1 would
    // wrap to 0xFFFFFFFF.
    if (range.first > 0) {
      EXPECT_FALSE(IsControlOrUnseen(range.first - 1))
          << std::hex << static_cast<unsigned>(range.first - 1);
    }
    EXPECT_FALSE(IsControlOrUnseen(range.last + 1))
        << std::hex << static_cast<unsigned>(range.last + 1);
  }
}

// These must come through unreported. Some sit right beside a range above, such as 0x200A before
// 0x200B and 0xFFFC after 0xFFFB. Others show that being a space, a format character, a surrogate
// or past 0x10FFFF is not enough to be reported.
TEST(UnseenCharactersTest, WhatShowsPasses) {
  // code point | what
  const struct {
    char32_t c;
    const char* what;
  } cases[] = {
      {U' ', "space"},
      {U'~', "tilde"},
      {0x00A0, "no-break space"},
      {0x3000, "ideographic space"},
      {0x2000, "en quad"},
      {0x200A, "hair space"},
      {0x4E2D, "中"},
      {0xFF1A, "full-width colon"},
      {0x1F600, "an emoji"},
      {0x20000, "a CJK ideograph beyond the BMP"},
      {0x0600, "Arabic number sign: a format character that shows"},
      {0x06DD, "Arabic end of ayah: a format character that shows"},
      {0x110BD, "Kaithi number sign: a format character that shows"},
      {0x0300, "a combining mark"},
      {0xE000, "private use"},
      {0xFFFC, "object replacement character"},
      {0xFFFD, "replacement character"},
      {0xFFFE, "a noncharacter"},
      {0xD800, "a surrogate code point"},
      {0x10FFFF, "the last code point"},
      {0x110000, "beyond Unicode"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(IsControlOrUnseen(c.c)) << c.what;
  }
}

}  // namespace
}  // namespace lanxitong
