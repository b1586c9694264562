/*
 * Looks up embedded page files by name and fills their placeholders, reporting a mismatch between
 * page and code as std::logic_error. AppendFilledPage does the work by moving a view along the
 * page, copying the text before each placeholder and then its value; FillPage does the same into a
 * new string. When it throws, `out` may already hold part of the page.
 */
#include "tools/Pages.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lanxitong::standin {

namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

}  // namespace

std::string_view PageText(std::string_view name) {
  for (const PageFile& file : PageFiles()) {
    if (file.name == name) return file.text;
  }
  throw std::logic_error("no page file " + std::string(name) + " in the build");
}

void AppendFilledPage(std::string& out, std::string_view page,
                      std::initializer_list<PageValue> values) {
  // Few values per page: a flag each for "used".
  constexpr std::size_t kMaxValues = 16;
  if (values.size() > kMaxValues) throw std::logic_error("too many page values");
  bool used[kMaxValues] = {};
  for (;;) {
    const std::size_t open = page.find(kOpen);
    if (open == std::string_view::npos) break;
    const std::size_t close = page.find(kClose, open + kOpen.size());
    if (close == std::string_view::npos) {
      throw std::logic_error("unclosed placeholder in page: " + std::string(page.substr(open, 40)));
    }
    const std::string_view name = page.substr(open + kOpen.size(), close - open - kOpen.size());
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const PageValue& v) { return v.first == name; });
    if (value == values.end()) {
      throw std::logic_error("page placeholder {{" + std::string(name) + "}} has no value");
    }
    // Flags share the index of `values`. A placeholder may occur several times; the check at the
    // end asks for at least one use.
    used[value - values.begin()] = true;
    out.append(page.substr(0, open)).append(value->second);
    // In "a{{x}}b" open is 1 and close is 4, so six characters go and "b" is left to search.
    page.remove_prefix(close + kClose.size());
  }
  out.append(page);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!used[i]) {
      throw std::logic_error("page value " + std::string(values.begin()[i].first) +
                             " has no placeholder");
    }
  }
}

std::string FillPage(std::string_view page, std::initializer_list<PageValue> values) {
  std::string out;
  AppendFilledPage(out, page, values);
  return out;
}

}  // namespace lanxitong::standin
