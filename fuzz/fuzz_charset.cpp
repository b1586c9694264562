// Feeds arbitrary bytes to the charset declaration scan and the page decoding.
// The first line of the input is the reply's Content-Type value (absent when
// the input has no line break), the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "query/charset/Charset.h"
#include "query/charset/CharsetDeclarations.h"

namespace {

bool PointsInto(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string_view> contentType;
  std::string_view body = input;
  if (const auto newline = input.find('\n'); newline != std::string_view::npos) {
    contentType = input.substr(0, newline);
    body = input.substr(newline + 1);
  }

  const auto declarations = lanxitong::charset::ScanCharsetDeclarations(body);
  if (declarations.metaCharset && !PointsInto(*declarations.metaCharset, body)) std::abort();
  if (declarations.metaContentType && !PointsInto(*declarations.metaContentType, body)) {
    std::abort();
  }

  lanxitong::DecodePage(contentType, body);

  // Byte for character: one code unit per byte, of the same value.
  const auto latin = lanxitong::DecodePage(std::string_view("application/octet-stream"), body);
  if (latin.size() != body.size()) std::abort();
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (latin[i] != static_cast<unsigned char>(body[i])) std::abort();
  }
  return 0;
}
