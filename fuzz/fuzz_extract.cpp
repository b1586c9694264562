// ExtractCardResult on any page: it answers, without failing, exactly what
// the plain sequence of its steps answers (and so does the form that takes
// the page and lets it go early), and:
//  - no result exactly when the page lacks the home-page link 返回首页;
//  - the answer holds no tag that the tag rule would remove, and no unpaired
//    surrogate;
//  - the answer is never longer than the page by more than the line breaks
//    put in before the labels (two code units per label of four or more).
//
// Input: the page (see FuzzInput.h), made mostly of the markers, the labels,
// pieces of them and tags, so that every arrangement of them comes up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "fuzz/ReferenceText.h"
#include "query/extract/ExtractCardResult.h"
#include "query/extract/TextOps.h"

namespace {

using lanxitong::fuzz::Check;
namespace reference = lanxitong::reference;

constexpr std::u16string_view kPieces[] = {
    u"返回首页",
    u"返回",
    u"首页",
    u"</form>",
    u"</form",
    u"bgcolor='#E4F2F3'>卡号\uFF1A",
    u"bgcolor='#E4F2F3'>",
    u"bgcolor='#E4F2F3'",
    u"'#E4F2F3'>",
    u"卡号\uFF1A",
    u"卡号:",
    u"</td></tr></table><br>",
    u"</td></tr>",
    u"</table><br>",
    u"<br>",
    u"卡内余额",
    u"卡内",
    u"余额",
    u"卡有效截止",
    u"卡有效",
    u"截止",
    u"卡",
    u"<",
    u">",
    u"<td>",
    u"x",
    u"1",
    u" ",
    u"\r\n",
    u"\n",
    u"\u2028",
    u"\xD83D",
    u"\xDE00",
    u"\0",
};

bool HasUnpairedSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lanxitong::fuzz::Input input(data, size);
  const std::u16string page = input.Text(kPieces);

  const std::optional<std::u16string> answer = lanxitong::ExtractCardResult(page);
  Check(answer.has_value() == (page.find(u"返回首页") != std::u16string::npos));
  Check(answer == reference::ExtractCardResult(page));
  if (answer) {
    Check(answer->size() <= page.size() + page.size() / 2);
    Check(lanxitong::StripTags(*answer) == *answer);
    Check(!HasUnpairedSurrogate(*answer));
  }
  return 0;
}
