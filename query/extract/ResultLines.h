// The lines of a result text: the one rule the window's results box and the
// terminal command (its text form and JSON's "lines") both follow, so that
// they show the same lines for the same page.
//
// A line ends at CR LF, at a lone CR and at a lone LF; a text with n line
// breaks has n + 1 lines (an empty text is one empty line, as the window adds
// one for an empty result; a text that ends in a break has an empty last
// line). Why these three:
//   - CR LF is the break ExtractCardResult puts before the balance and the
//     validity labels, and what pages made on Windows carry;
//   - the record keeps the page's own line breaks, and a page made on Unix
//     ends its lines in LF (an old Mac's in CR): line ends to the person who
//     wrote the page and to every text tool. The results box can show an LF
//     or a CR only as a break, and a terminal must never get a lone CR (the
//     rest of the line would overwrite its start), so a break is what both
//     front ends can show alike;
//   - no other character: VT, FF, NEL (U+0085), U+2028 and U+2029 end no line
//     in an HTML source or a text file, and readers disagree on them. They
//     stay inside their line (the terminal's text form shows them escaped,
//     the box U+2028 and U+2029 as no-break spaces).
// Linear in the length of the text; no line is copied.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lanxitong {

// A line break in a text: where it starts and how many code units it takes
// (2 for CR LF, 1 for a lone CR or LF, 0 for the end of the text, which is no
// break).
struct LineBreak {
  std::size_t at = 0;
  std::size_t length = 0;
};

// The first line break at or after `from` (at most text.size()); at the end
// of the text when there is none.
inline LineBreak FindLineBreak(std::u16string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && text[at] != u'\r' && text[at] != u'\n') ++at;
  if (at == text.size()) return {at, 0};
  const bool pair = text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n';
  return {at, pair ? std::size_t{2} : 1};
}

// How many line breaks `text` holds (one less than its lines).
inline std::size_t CountLineBreaks(std::u16string_view text) {
  std::size_t breaks = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit > u'\r') continue;  // most units: one test
    // An LF ends a line; so does a CR that no LF follows.
    breaks += unit == u'\n' || (unit == u'\r' && (at + 1 == text.size() || text[at + 1] != u'\n'));
  }
  return breaks;
}

// Calls `each` with every line of `text` in order, each as a view into it
// without its break.
template <typename Each>
void ForEachResultLine(std::u16string_view text, Each&& each) {
  std::size_t start = 0;
  for (;;) {
    const LineBreak end = FindLineBreak(text, start);
    each(text.substr(start, end.at - start));
    if (end.length == 0) return;
    start = end.at + end.length;
  }
}

// Every line of `text`, as views into it.
inline std::vector<std::u16string_view> ResultLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  ForEachResultLine(text, [&lines](std::u16string_view line) { lines.push_back(line); });
  return lines;
}

}  // namespace lanxitong
