#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanxitong {

// The card's lines cut out of the query server's page: an empty optional when
// the page is no result page, otherwise the result text (which may be empty).
std::optional<std::u16string> ExtractCardResult(std::u16string_view page);

}  // namespace lanxitong
