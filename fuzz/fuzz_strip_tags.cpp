// The text operations against their rules written plainly: StripTags (every
// way of running its engine, and an engine error after any number of
// removals), FindText, CutText and ReplaceAllText must answer what the plain
// forms answer, code unit for code unit, on any UTF-16 text: surrogates paired
// and unpaired, every line break, U+0000.
//
// Input: the search start, the cut start and the cut count (one or two bytes
// each); four bytes for where in the text the needle starts, its length,
// where the replacement starts, and after how many removals the engine error
// comes; then the text (see FuzzInput.h). The whole input is also decoded as UTF-8 and checked
// against the plain decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "fuzz/ReferenceText.h"
#include "query/extract/TextOps.h"
#include "query/extract/TextOpsDetail.h"
#include "text/Utf8.h"

namespace {

using lanxitong::fuzz::Check;
namespace reference = lanxitong::reference;

constexpr std::u16string_view kPieces[] = {
    u"<",      u"<",      u"<",      u"<",      u">",      u">",      u">",      u"a",
    u"b",      u" ",      u"\n",     u"\r",     u"\v",     u"\f",     u"\r\n",   u"\u0085",
    u"\u2028", u"\u2029", u"\xD83D", u"\xDE00", u"\xD800", u"\xDFFF", u"\0",     u"卡",
    u"\u00E9", u"<b>",    u"</a>",   u"<\n",    u"<>",     u"\uFFFD", u"\uFFFF", u"\U0001F600",
};

// The unbounded interpreter is quadratic on a text of many "<": it is tried on
// short texts only.
constexpr std::size_t kSlowEngineLimit = 2048;

void CheckStripTags(std::u16string_view text, std::uint8_t failAfter) {
  const std::u16string expected = reference::StripTags(text);
  Check(lanxitong::StripTags(text) == expected);
  // Removals never lengthen the text, and the answer holds no tag.
  Check(expected.size() <= text.size());
  Check(lanxitong::StripTags(expected) == expected);

  namespace detail = lanxitong::detail;
  for (bool jit : {true, false}) {
    for (bool bound : {true, false}) {
      if (!bound && text.size() > kSlowEngineLimit) continue;
      detail::TagEngineOptions options;
      options.jit = jit;
      options.boundSubject = bound;
      Check(detail::StripTagsWith(text, options) == expected);
      // An engine error after some removals: what was removed stays removed,
      // the rest of the text stays as it is.
      options.failAfterRemovals = failAfter;
      Check(detail::StripTagsWith(text, options) == reference::StripTags(text, failAfter));
    }
  }

  // The UTF-8 edge: there and back gives the text with unpaired surrogates
  // replaced, nothing else changed.
  Check(lanxitong::FromUtf8(lanxitong::ToUtf8(text)) == reference::WellFormed(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lanxitong::fuzz::Input input(data, size);
  // The parameters are read before the text, so their bounds use the
  // remaining size as an estimate of the length (exact for the extremes).
  const std::size_t estimate = input.Left();
  const long long from = input.Position(estimate);
  const long long start = input.Position(estimate);
  const long long count = input.Position(estimate);
  const std::uint8_t needleAt = input.Byte();
  const std::uint8_t needleLength = input.Byte();
  const std::uint8_t newAt = input.Byte();
  const std::uint8_t failAfter = input.Byte();
  const std::u16string text = input.Text(kPieces);

  CheckStripTags(text, failAfter % 8);
  // The same bytes taken as UTF-8, however malformed.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(lanxitong::FromUtf8(bytes) == reference::DecodeUtf8(bytes));

  // A needle taken from the text, so that it often occurs; sometimes one
  // longer than the text, or empty.
  const std::size_t at = text.empty() ? 0 : needleAt % text.size();
  const std::u16string needle = text.substr(at, needleLength % 6);
  const std::u16string newText =
      text.empty() ? std::u16string() : text.substr(newAt % text.size(), newAt % 5);

  Check(lanxitong::FindText(needle, text, from) == reference::Find(needle, text, from));
  Check(lanxitong::CutText(text, start, count) == reference::Cut(text, start, count));
  Check(lanxitong::ReplaceAllText(text, needle, newText) ==
        reference::ReplaceAll(text, needle, newText));
  return 0;
}
