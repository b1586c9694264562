// How lanxitong-query reports one card: the result's lines for a person, or
// one JSON object on one line (JSON Lines) for a script.
//
// The JSON object of a card, its members always in this order:
//   "card"     the number as asked (up to its first line break)
//   "outcome"  "found", "not-found" or "failed"
//   "lines"    the result's lines (found; an empty result has none)
//   "fields"   per line, {"label": ..., "value": ...} split at the line's first
//              full-width "：" or ASCII ":", or null for a line without one
//   "failure"  (failed) {"kind": ..., "message": ..., "status": N}; "status"
//              only for the kind "status"
// Found cards carry "lines" and "fields", the others neither.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong {

struct CardReport {
  enum class Outcome { kFound, kNotFound, kFailed };

  std::string card;  // UTF-8, as asked
  Outcome outcome = Outcome::kNotFound;
  std::u16string result;       // kFound: the result text, lines ending in CR LF
  std::string failureKind;     // kFailed: "resolve", "connect", "timeout", ...
  std::string failureMessage;  // kFailed: one line of UTF-8 (ill-formed bytes allowed)
  int failureStatus = 0;       // kFailed with kind "status": the HTTP status
};

// The result's lines: the text split at each CR LF, the pair dropped. A lone
// CR or LF belongs to its line. An empty text has no lines.
std::vector<std::u16string_view> ResultLines(std::u16string_view result);

struct LabelledValue {
  std::u16string_view label;
  std::u16string_view value;
};

// The line split at its first full-width colon U+FF1A or ASCII colon, the
// colon in neither part and nothing trimmed; nullopt when it has neither.
std::optional<LabelledValue> SplitAtLabel(std::u16string_view line);

// Appends `text` as a JSON string, quotes included: '"', '\' and every control
// character U+0000..U+001F escaped, U+007F as \u007f, everything else as
// UTF-8, and each unpaired surrogate as U+FFFD.
void AppendJsonString(std::string& out, std::u16string_view text);

// The card's JSON object and a line feed.
std::string JsonLine(const CardReport& report);

// A found card's lines for a terminal: UTF-8, each line ending in LF, the last
// included (an empty result is one line feed).
std::string TextBlock(std::u16string_view result);

}  // namespace lanxitong
