#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanxitong {

// The card's lines cut out of the query server's page: an empty optional when
// the page is no result page, otherwise the result text (which may be empty).
std::optional<std::u16string> ExtractCardResult(std::u16string_view page);

// The same answer, taking the page: its memory is let go as soon as the
// record has been copied out of it, so that a large page is not held through
// the tag removal beside the copies that the later steps make.
std::optional<std::u16string> ExtractCardResultReleasingPage(std::u16string&& page);

}  // namespace lanxitong
