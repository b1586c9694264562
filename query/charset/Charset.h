// How the bytes of a reply body become the page text: the media type, the
// charset the page declares, and the decoding by that charset.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanxitong {

// Decodes a reply body. `contentType` is the value of the reply's
// "Content-Type" header, absent when the reply has none. The body is scanned
// for META declarations only when the media type is HTML or XHTML; a charset
// that is unknown, has no converter, or is absent decodes byte for character.
// Malformed sequences are replaced, never refused; a byte-order mark is kept.
std::u16string DecodePage(std::optional<std::string_view> contentType, std::string_view body);

}  // namespace lanxitong
