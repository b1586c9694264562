// Which charset a reply's page is in: from the page's own META declarations
// or from the reply's Content-Type header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "query/charset/ContentType.h"

namespace lanxitong::charset {

// Whether a body of this media type is scanned for META declarations:
// "text/html", "text/html-sandboxed" and "application/xhtml+xml", in any
// letter case.
bool DeclaresCharsetInMarkup(std::string_view mediaType);

// The charset that a Content-Type implies: its "charset" parameter; without
// one, "ISO-8859-1" for a type of the top-level type "text", except
// "us-ascii" for the subtypes "xml", "xml-external-parsed-entity" and those
// ending in "+xml"; for any other type, none.
std::optional<std::string> ImpliedCharset(const ContentType& contentType);
std::optional<std::string> ImpliedCharset(std::string_view contentType);

// The name of the charset of a page, by precedence: the last META charset;
// else the one implied by the first META Content-Type (which takes the place
// of the reply's header, so its implying none means none); else the one
// implied by the reply's Content-Type header; else none. The page is scanned
// only when the reply's media type is one that declares in markup.
std::optional<std::string> PageCharset(std::optional<std::string_view> contentType,
                                       std::string_view body);

}  // namespace lanxitong::charset
