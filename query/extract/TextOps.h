// Text operations on UTF-16 texts. Positions count code units from 1; 0 means
// "not found". Comparisons are exact, code unit against code unit.
#pragma once

#include <string>
#include <string_view>

namespace lanxitong {

// Position of the first occurrence of needle in text that begins at position
// `from` or later; 0 when needle or text is empty, `from` is below 1, or there
// is no such occurrence.
std::size_t FindText(std::u16string_view needle, std::u16string_view text, long long from);

// The part of text that begins at `start` and holds `count` code units. A start
// below 1 counts as 1 (count unchanged); a start beyond the end or a count of 0
// or less gives the empty text; a count past the end stops at the end.
std::u16string CutText(std::u16string_view text, long long start, long long count);

// text with every occurrence of oldText replaced by newText, found left to right
// without overlap; the replacement is never searched again.
std::u16string ReplaceAllText(std::u16string_view text, std::u16string_view oldText,
                              std::u16string_view newText);

// text with every tag "<(.[^>]*)>" removed, left to right, by PCRE2 in UTF mode
// with newline convention ANY, on a UTF-8 copy: unpaired surrogates come out as
// U+FFFD, also where nothing is removed. Should the engine report an error (an
// exhausted match limit, say), the removal ends there and the rest of the text
// stays as it is. Linear in the length of the text.
std::u16string StripTags(std::u16string_view text);

}  // namespace lanxitong
