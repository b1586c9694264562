// Pieces of the text operations shared with ExtractCardResult and the tests.
// Not for other use.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace lanxitong::detail {

// CutText without the copy: a view into text.
std::u16string_view CutView(std::u16string_view text, long long start, long long count);

// ReplaceAllText when the first occurrence of oldText is known to be at index
// `first`.
std::u16string ReplaceAllFrom(std::u16string_view text, std::u16string_view oldText,
                              std::u16string_view newText, std::size_t first);

// The tag removal with its engine settings open, so that tests can check that
// each way of running the engine gives StripTags' answer.
struct TagEngineOptions {
  // false: the interpreter, as on a machine without the JIT.
  bool jit = true;
  // false: the engine sees the whole text, not only up to its last ">"
  // (quadratic on hostile texts; kept to show that the bound changes no answer).
  bool boundSubject = true;
  // After this many removals the next search reports an engine error, as an
  // exhausted match limit would.
  std::size_t failAfterRemovals = std::numeric_limits<std::size_t>::max();
};

std::u16string StripTagsWith(std::u16string_view text, const TagEngineOptions& options);

// Whether the JIT compiled the tag pattern on this machine.
bool TagEngineHasJit();

}  // namespace lanxitong::detail
