// The bytes of the card query's GET request.
#pragma once

#include <string>
#include <string_view>

#include "query/http/HttpTypes.h"

namespace lanxitong {

// Path and query of every card query; the number follows directly.
inline constexpr std::string_view kQueryPath = "/lxtnet/qryCard.do?cardno=";
inline constexpr std::string_view kQueryAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr std::string_view kQueryUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; WOW64; Trident/4.0)";

// The request-target for `number`, one byte per UTF-16 code unit: printable
// ASCII as itself, every unit from U+0080 up as "?", control characters
// (U+0000..U+001F, U+007F) and the space as %XX so that the request line stays
// one line; a "#" and all after it are left out, as a browser leaves out a
// fragment.
std::string BuildQueryTarget(std::u16string_view number);

// The whole request: request line, Host, Accept and User-Agent, each ending in
// CR LF, then the empty line. Throws HttpError when the host is empty or holds
// a byte outside printable ASCII, which would break the header.
std::string BuildGetRequest(std::string_view target, const HttpEndpoint& endpoint);

}  // namespace lanxitong
