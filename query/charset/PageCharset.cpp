/*
 * Chooses a reply's charset name: the header is parsed once, META declarations found in an HTML
 * body override it, and whichever Content-Type wins goes through the same defaulting rules. No
 * name is looked up here.
 */
#include "query/charset/PageCharset.h"

#include "query/charset/CharsetDeclarations.h"
#include "text/AsciiText.h"

namespace lanxitong::charset {

bool DeclaresCharsetInMarkup(std::string_view mediaType) {
  return EqualsIgnoreCase(mediaType, "text/html") ||
         EqualsIgnoreCase(mediaType, "text/html-sandboxed") ||
         EqualsIgnoreCase(mediaType, "application/xhtml+xml");
}

std::optional<std::string> ImpliedCharset(const ContentType& contentType) {
  // A parameter that is present but empty still counts: "text/html; charset=" returns an empty
  // name, not ISO-8859-1.
  if (contentType.charset) return contentType.charset;
  // Tested before the subtype, so "image/svg+xml" implies nothing while "text/xml" gives us-ascii.
  if (!EqualsIgnoreCase(contentType.type, "text")) return std::nullopt;
  const std::string_view subtype = contentType.subtype;
  if (EqualsIgnoreCase(subtype, "xml") || EqualsIgnoreCase(subtype, "xml-external-parsed-entity") ||
      EndsWithIgnoreCase(subtype, "+xml")) {
    return "us-ascii";
  }
  return "ISO-8859-1";
}

std::optional<std::string> ImpliedCharset(std::string_view contentType) {
  return ImpliedCharset(ParseContentType(contentType));
}

std::optional<std::string> PageCharset(std::optional<std::string_view> contentType,
                                       std::string_view body) {
  if (!contentType) return std::nullopt;
  const ContentType header = ParseContentType(*contentType);
  if (DeclaresCharsetInMarkup(header.mediaType)) {
    const CharsetDeclarations declared = ScanCharsetDeclarations(body);
    if (declared.metaCharset) return std::string(*declared.metaCharset);
    // Returned even when empty: a META "application/json" hides a header's "charset=gbk".
    if (declared.metaContentType) return ImpliedCharset(*declared.metaContentType);
  }
  return ImpliedCharset(header);
}

}  // namespace lanxitong::charset
