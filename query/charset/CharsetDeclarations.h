// The charset declarations that an HTML page makes in META elements.
#pragma once

#include <optional>
#include <string_view>

namespace lanxitong::charset {

struct CharsetDeclarations {
  // The value of the last META element whose first attribute is "charset".
  std::optional<std::string_view> metaCharset;
  // The CONTENT value of the first META element whose first attribute is
  // HTTP-EQUIV="Content-Type" and which has a CONTENT attribute after it.
  std::optional<std::string_view> metaContentType;
};

// Scans a page body, one byte per character, for its META declarations.
//
// The scan looks first for an HTML start tag, then for a HEAD start tag; a
// TITLE or BODY start tag between the two ends it with nothing declared. From
// the HEAD start tag on it runs to the end of the body. Tag and attribute
// names match in any letter case; comments and the content of TITLE and
// SCRIPT elements are passed over. A META element counts only by its first
// attribute, so one that names CONTENT before HTTP-EQUIV declares nothing.
//
// Linear in the size of the body for any bytes; the views point into `body`.
CharsetDeclarations ScanCharsetDeclarations(std::string_view body);

}  // namespace lanxitong::charset
