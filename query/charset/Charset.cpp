/*
 * Finds the charset's name, then its decoding, then decodes; a miss at either of the first two
 * steps falls through to the byte-for-character result.
 */
#include "query/charset/Charset.h"

#include "query/charset/CharsetNames.h"
#include "query/charset/Decode.h"
#include "query/charset/PageCharset.h"

namespace lanxitong {

std::u16string DecodePage(std::optional<std::string_view> contentType, std::string_view body) {
  if (const std::optional<std::string> name = charset::PageCharset(contentType, body)) {
    if (const std::optional<charset::CharsetDecoding> decoding = charset::LookUpCharset(*name)) {
      return charset::Decode(*decoding, body);
    }
  }
  return charset::DecodeByteForCharacter(body);
}

}  // namespace lanxitong
