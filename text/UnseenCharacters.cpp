#include "text/UnseenCharacters.h"

#include <unicode/uchar.h>

namespace lanxitong {

bool IsControlOrUnseen(char32_t c) {
  // ASCII, most of any record, without a look-up: its controls alone.
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  if (c > 0x10FFFF) return false;
  const auto code = static_cast<UChar32>(c);
  switch (u_charType(code)) {
    case U_CONTROL_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_FORMAT_CHAR:
      return !u_hasBinaryProperty(code, UCHAR_PREPENDED_CONCATENATION_MARK);
    default:
      return u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

}  // namespace lanxitong
