// How lanxitong-query reports one card: the result's lines for a person, or
// one JSON object on one line (JSON Lines) for a script.
//
// The JSON object of a card, its members always in this order:
//   "card"     the number as asked (up to its first line break)
//   "outcome"  "found", "not-found" or "failed"
//   "lines"    the result's lines, split as the window splits them
//              (ResultLines: an empty result is one empty line)
//   "fields"   per line, {"label": ..., "value": ...} split at the line's first
//              full-width "：" or ASCII ":", or null for a line without one
//   "balance"  the value of the first line labelled 卡内余额 as a decimal
//              string (ReadBalance in cli/CardValues.h), or null
//   "unit"     the text after that number ("元"), or null with "balance"
//   "validUntil" the value of the first line labelled 卡有效截止 as
//              "YYYY-MM-DD" (ReadDate), or null
//   "failure"  (failed) {"kind": ..., "message": ..., "status": N}; "status"
//              only for the kind "status"
// Found cards carry "lines" to "validUntil", the others none of them.
//
// The record comes from the server, so nothing in it may steer a terminal, a
// log reader or a person's reading of it: the characters IsEscapedForDisplay
// names go out escaped in both forms. Both are written as they are built, in
// pieces of whole lines (text) or whole elements of "lines" and "fields"
// (JSON), so that a record of millions of short lines costs no more memory
// than the record itself, and no piece ends inside a character or an escape.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "query/extract/ResultLines.h"

namespace lanxitong {

struct CardReport {
  enum class Outcome { kFound, kNotFound, kFailed };

  std::string card;  // UTF-8, as asked
  Outcome outcome = Outcome::kNotFound;
  std::u16string result;       // kFound: the result text (its lines: ResultLines)
  std::string failureKind;     // kFailed: "resolve", "connect", "timeout", ...
  std::string failureMessage;  // kFailed: one line of UTF-8 (ill-formed bytes allowed)
  int failureStatus = 0;       // kFailed with kind "status": the HTTP status
};

struct LabelledValue {
  std::u16string_view label;
  std::u16string_view value;
};

// The line split at its first full-width colon U+FF1A or ASCII colon, the
// colon in neither part and nothing trimmed; nullopt when it has neither.
std::optional<LabelledValue> SplitAtLabel(std::u16string_view line);

// Characters that would act on a terminal or on the reading of a line rather
// than show: the C0 controls but tab (ESC, BEL, a lone CR or LF inside a line
// among them), DEL, the C1 controls U+0080..U+009F (U+0085 NEL and the 8-bit
// CSI and OSC among them), the bidirectional controls that reorder what
// follows (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069: "Trojan
// Source", CVE-2021-42574) and the Unicode line and paragraph separators
// U+2028, U+2029, where readers that split on Unicode line ends cut a line.
bool IsEscapedForDisplay(char16_t c);

// Where a report goes, piece by piece (console::WriteOut for the program);
// answers false when the bytes could not be written, which ends the report.
using ByteSink = std::function<bool(std::string_view)>;

// A piece is handed on once it holds this many bytes at the end of a line or
// element; a single line longer than this goes as one piece.
inline constexpr std::size_t kReportPieceBytes = 64 * 1024;

// Appends `text` as a JSON string, quotes included: '"', '\', every control
// character U+0000..U+001F, U+007F and every character IsEscapedForDisplay
// names escaped (\uXXXX where JSON has no short form), everything else as
// UTF-8, and each unpaired surrogate as U+FFFD.
void AppendJsonString(std::string& out, std::u16string_view text);

// Writes the card's JSON object and a line feed.
bool WriteJsonLine(const CardReport& report, const ByteSink& sink);

// Writes a found card's lines for a terminal, a pipe or a file alike: UTF-8,
// each line ending in LF, the last included (an empty result is one line
// feed). Every character that IsControlOrUnseen (text/UnseenCharacters.h)
// names but tab shows as "\xHH" (below U+0100), "\uHHHH" or "\UHHHHHHHH"
// (above U+FFFF): the controls and separators, the format characters, the
// bidirectional controls among them, and every default-ignorable code point
// (zero-width characters, variation selectors, Hangul fillers, tag
// characters), so that a saved output never replays them and no line looks
// like another. That covers every character IsEscapedForDisplay names. An
// unpaired surrogate shows as U+FFFD.
bool WriteTextBlock(std::u16string_view result, const ByteSink& sink);

// One line of UTF-8 (ill-formed bytes allowed: each ill-formed sequence
// becomes U+FFFD) made safe for a terminal as WriteTextBlock does: for a card
// number or a failure message that quotes the server.
std::string DisplayText(std::string_view utf8);

}  // namespace lanxitong
