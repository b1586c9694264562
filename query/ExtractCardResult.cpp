#include "ExtractCardResult.h"

#include "TextOps.h"
#include "TextOpsDetail.h"

namespace lanxitong {

namespace {

// The parts of the query server's page that the extraction relies on.
// Apostrophes are U+0027; the colon after 卡号 is U+FF1A FULLWIDTH COLON.
constexpr std::u16string_view kResultPageMarker = u"返回首页";
constexpr std::u16string_view kFormEndMarker = u"</form>";
constexpr std::u16string_view kRecordStartMarker = u"bgcolor='#E4F2F3'>卡号\uFF1A";
constexpr std::u16string_view kRecordEndMarker = u"</td></tr></table><br>";
constexpr std::u16string_view kCellColorAttribute = u"bgcolor='#E4F2F3'>";
constexpr std::u16string_view kBalanceLabel = u"卡内余额";
constexpr std::u16string_view kBalanceLine = u"\r\n卡内余额";
constexpr std::u16string_view kExpiryLabel = u"卡有效截止";
constexpr std::u16string_view kExpiryLine = u"\r\n卡有效截止";

// ReplaceAllText on the text of a step, which stays a view into the page
// until a step changes it: a huge page with nothing to replace costs a search
// per step and no copy.
void ReplaceAllIn(std::u16string_view& text, std::u16string& storage, std::u16string_view oldText,
                  std::u16string_view newText) {
  const std::size_t first = detail::Search(text, oldText, 0);
  if (first == std::u16string_view::npos) return;
  std::u16string replaced = detail::ReplaceAllFrom(text, oldText, newText, first);
  storage = std::move(replaced);
  text = storage;
}

long long Find(std::u16string_view needle, std::u16string_view text) {
  return static_cast<long long>(FindText(needle, text, 1));
}

}  // namespace

std::optional<std::u16string> ExtractCardResult(std::u16string_view page) {
  // A page without the link back to the home page is no result page.
  if (Find(kResultPageMarker, page) == 0) return std::nullopt;

  // From the first "</form>" on. The count is one short of the rest of the
  // page, so the page's last code unit is dropped; with no "</form>" the
  // start counts as 1 and the whole page stays.
  const auto length = static_cast<long long>(page.size());
  const long long formEnd = Find(kFormEndMarker, page);
  std::u16string_view text = detail::CutView(page, formEnd, length - formEnd);

  // The card's record, up to but not including its end marker. Without a
  // start marker the cut runs from the first code unit through the end
  // marker's "<"; an end marker missing or before the start gives nothing.
  const long long recordStart = Find(kRecordStartMarker, text);
  const long long recordEnd = Find(kRecordEndMarker, text);
  text = detail::CutView(text, recordStart, recordEnd - recordStart);

  // Each replacement searches only the text it was given, never what it
  // inserts.
  std::u16string storage;
  ReplaceAllIn(text, storage, kCellColorAttribute, u"");
  ReplaceAllIn(text, storage, kBalanceLabel, kBalanceLine);
  ReplaceAllIn(text, storage, kExpiryLabel, kExpiryLine);

  return StripTags(text);
}

}  // namespace lanxitong
