// The parts of a Content-Type value that the decoding of a page needs: the
// media type and its "charset" parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanxitong::charset {

struct ContentType {
  // "type/subtype" without the parameters, spaces around it removed; letter
  // case as written.
  std::string_view mediaType;
  // The parts of the media type before and after its first "/"; without a "/"
  // the type is the whole media type and the subtype is empty.
  std::string_view type;
  std::string_view subtype;
  // The value of the first "charset" parameter (name in any letter case),
  // bare or as a quoted string with its escapes undone; absent when the
  // value has no such parameter.
  std::optional<std::string> charset;
};

// Splits a Content-Type header value. Never fails: whatever cannot be read as
// a parameter is passed over. The views point into `value`.
ContentType ParseContentType(std::string_view value);

}  // namespace lanxitong::charset
