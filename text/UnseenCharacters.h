// Characters that are not seen as themselves: they act on a terminal or on
// the reading order of a line, or show as nothing at all. Decided by their
// Unicode properties (through ICU), so that every character Unicode puts in
// those classes is covered, not only the ones a list once named.
#pragma once

namespace lanxitong {

// True for
//   - the controls (general category Cc: the C0 controls, tab among them,
//     DEL and the C1 controls),
//   - the line and paragraph separators U+2028 and U+2029 (Zl, Zp),
//   - the format characters (Cf), the bidirectional controls among them
//     (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), but not the
//     prepended concatenation marks (U+0600..U+0605 and their kind), which
//     show as signs,
//   - every Default_Ignorable_Code_Point, which adds, among others, the
//     combining grapheme joiner U+034F, the Hangul fillers, the Mongolian
//     free variation selectors, the variation selectors and the code points
//     Unicode keeps unassigned for more of them.
// A surrogate code point, a noncharacter and anything above U+10FFFF are
// none of these.
bool IsControlOrUnseen(char32_t c);

}  // namespace lanxitong
