#include "query/extract/ExtractCardResult.h"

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

// CR LF before every balance label and every expiry label, in one pass, with
// `first` the index of the first label. This is what replacing each balance
// label by CR LF and the label, and then each expiry label the same way,
// gives: both labels start with "卡" and hold no other "卡", so their
// occurrences never overlap; and a label holds no CR or LF, so the breaks
// put in before the balance labels neither make nor break an expiry label
// (nor does the balance label written back, which is no expiry label, even in
// part).
std::u16string BreakBeforeLabels(std::u16string_view text, std::size_t first) {
  std::u16string out;
  out.reserve(text.size() + (text.size() - first) / kBalanceLabel.size() * 2);
  std::size_t copied = 0;
  for (std::size_t k = first; k != npos;
       k = detail::SearchAny(text, kBalanceLabel, kExpiryLabel, k + 1).index) {
    out.append(text.substr(copied, k - copied));
    out.append(u"\r\n");
    copied = k;
  }
  out.append(text.substr(copied));
  return out;
}

// The steps on `page`; `owner`, when given, holds the page and is emptied
// (its buffer freed) once nothing points into it any more.
std::optional<std::u16string> Extract(std::u16string_view page, std::u16string* owner) {
  // A page without the link back to the home page is no result page. The
  // kept part starts at the first "</form>": the count is one short of the
  // rest of the page, so the page's last code unit is dropped; with no
  // "</form>" the start counts as 1 and the whole page stays. Both texts are
  // looked for in one pass: after the first of them is found, the other can
  // only occur from there on.
  const detail::SearchHit firstOfPage =
      detail::SearchAny(page, kResultPageMarker, kFormEndMarker, 0);
  if (firstOfPage.index == npos) return std::nullopt;
  std::size_t formEndIndex = firstOfPage.index;
  if (firstOfPage.needle == 0) {
    formEndIndex = detail::Search(page, kFormEndMarker, firstOfPage.index);
  } else if (detail::Search(page, kResultPageMarker, firstOfPage.index) == npos) {
    return std::nullopt;
  }
  const auto length = static_cast<long long>(page.size());
  const long long formEnd = Position(formEndIndex);
  std::u16string_view text = detail::CutView(page, formEnd, length - formEnd);

  // The card's record, up to but not including its end marker. Without a
  // start marker the cut runs from the first code unit through the end
  // marker's "<"; an end marker missing or before the start gives nothing.
  // Both markers are looked for in one pass: after the first of them is
  // found, the other can only occur from there on.
  long long recordStart = 0;
  long long recordEnd = 0;
  const detail::SearchHit firstMarker =
      detail::SearchAny(text, kRecordStartMarker, kRecordEndMarker, 0);
  if (firstMarker.index != npos) {
    const bool startFirst = firstMarker.needle == 0;
    const long long other = Position(detail::Search(
        text, startFirst ? kRecordEndMarker : kRecordStartMarker, firstMarker.index));
    recordStart = startFirst ? Position(firstMarker.index) : other;
    recordEnd = startFirst ? other : Position(firstMarker.index);
  }
  text = detail::CutView(text, recordStart, recordEnd - recordStart);

  // The cell colour attribute goes, then each label starts a line. A record
  // that holds neither the attribute nor a label stays as it is, and the
  // attribute does not occur before the first hit. The labels are looked for
  // in what the attribute removal left, so a label that the removal brings
  // together still gets its line break; what is inserted is never searched.
  std::u16string storage;
  // Once `text` lies in `storage`, nothing points into the page.
  const auto releasePage = [owner] {
    if (owner != nullptr) std::u16string().swap(*owner);
  };
  const detail::SearchHit hit =
      detail::SearchAny(text, kCellColorAttribute, kBalanceLabel, kExpiryLabel, 0);
  if (hit.index != npos) {
    const std::size_t attribute = detail::Search(text, kCellColorAttribute, hit.index);
    if (attribute != npos) {
      storage = detail::ReplaceAllFrom(text, kCellColorAttribute, u"", attribute);
      text = storage;
      releasePage();
    }
    const std::size_t label = detail::SearchAny(text, kBalanceLabel, kExpiryLabel, 0).index;
    if (label != npos) {
      std::u16string broken = BreakBeforeLabels(text, label);
      storage = std::move(broken);
      text = storage;
      releasePage();
    }
  }

  return StripTags(text);
}

}  // namespace

std::optional<std::u16string> ExtractCardResult(std::u16string_view page) {
  return Extract(page, nullptr);
}

std::optional<std::u16string> ExtractCardResultReleasingPage(std::u16string&& page) {
  return Extract(page, &page);
}

}  // namespace lanxitong
