#include "query/extract/ExtractCardResult.h"

#include <algorithm>

#include "query/extract/TextOps.h"
#include "query/extract/TextOpsDetail.h"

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
constexpr std::u16string_view kExpiryLabel = u"卡有效截止";

constexpr std::size_t npos = std::u16string_view::npos;

// A search's index as a position: from 1, 0 for "not found".
long long Position(std::size_t index) {
  return index == npos ? 0 : static_cast<long long>(index) + 1;
}

// CR LF before every balance label and every expiry label, in one pass. This
// is what replacing each balance label by CR LF and the label, and then each
// expiry label the same way, gives: both labels start with "卡" and hold no
// other "卡", so their occurrences never overlap; and a label holds no CR or
// LF, so the breaks put in before the balance labels neither make nor break
// an expiry label (nor does the balance label written back, which is no
// expiry label, even in part). Each label is searched on from its own last
// occurrence, so the pass stays linear.
std::u16string BreakBeforeLabels(std::u16string_view text) {
  std::u16string out;
  std::size_t balance = text.find(kBalanceLabel), expiry = text.find(kExpiryLabel), copied = 0;
  while (balance != npos || expiry != npos) {
    const std::size_t k = std::min(balance, expiry);
    out.append(text.substr(copied, k - copied)).append(u"\r\n");
    copied = k;
    if (k == balance) {
      balance = text.find(kBalanceLabel, k + 1);
    } else {
      expiry = text.find(kExpiryLabel, k + 1);
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::optional<std::u16string> ExtractCardResult(std::u16string_view page) {
  // A page without the link back to the home page is no result page. The
  // kept part starts at the first "</form>": the count is one short of the
  // rest of the page, so the page's last code unit is dropped; with no
  // "</form>" the start counts as 1 and the whole page stays.
  if (page.find(kResultPageMarker) == npos) return std::nullopt;
  const auto length = static_cast<long long>(page.size());
  const long long formEnd = Position(page.find(kFormEndMarker));
  std::u16string_view text = detail::CutView(page, formEnd, length - formEnd);

  // The card's record, up to but not including its end marker. Without a
  // start marker the cut runs from the first code unit through the end
  // marker's "<"; an end marker missing or before the start gives nothing.
  const long long recordStart = Position(text.find(kRecordStartMarker));
  const long long recordEnd = Position(text.find(kRecordEndMarker));
  text = detail::CutView(text, recordStart, recordEnd - recordStart);

  // The cell colour attribute goes, then each label starts a line; the labels
  // are looked for in what the attribute removal left, so a label that the
  // removal brings together still gets its line break.
  // A record of the largest page is copied only where it changes.
  std::u16string changed;
  if (const std::size_t attribute = text.find(kCellColorAttribute); attribute != npos) {
    changed = detail::ReplaceAllFrom(text, kCellColorAttribute, u"", attribute);
    text = changed;
  }
  if (text.find(kBalanceLabel) != npos || text.find(kExpiryLabel) != npos) {
    changed = BreakBeforeLabels(text);
    text = changed;
  }
  return StripTags(text);
}

}  // namespace lanxitong
