#include "query/charset/ContentType.h"

#include "text/AsciiText.h"

namespace lanxitong::charset {

namespace {

// Reads one parameter value starting at `i`, just after its "=", into
// `value` unless that is null; leaves `i` on the ";" that ends the
// parameter, or at the end.
void ReadParameterValue(std::string_view s, std::size_t& i, std::string* value) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && s[i] == '"') {
    // A quoted string: a backslash takes the next byte as it is. An
    // unterminated one runs to the end of the value.
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      if (value) *value += s[i];
    }
    // Whatever follows the closing quote up to the next ";" is dropped.
    while (i < s.size() && s[i] != ';') ++i;
    return;
  }
  const std::size_t start = i;
  while (i < s.size() && s[i] != ';') ++i;
  if (value) *value = TrimBlanks(s.substr(start, i - start));
}

}  // namespace

ContentType ParseContentType(std::string_view value) {
  ContentType result;
  const std::size_t semicolon = value.find(';');
  result.mediaType = TrimBlanks(value.substr(0, semicolon));
  const std::size_t slash = result.mediaType.find('/');
  result.type = TrimBlanks(result.mediaType.substr(0, slash));
  if (slash != std::string_view::npos) {
    result.subtype = TrimBlanks(result.mediaType.substr(slash + 1));
  }
  if (semicolon == std::string_view::npos) return result;

  std::size_t i = semicolon + 1;
  while (i < value.size()) {
    const std::size_t nameStart = i;
    while (i < value.size() && value[i] != '=' && value[i] != ';') ++i;
    const std::string_view name = TrimBlanks(value.substr(nameStart, i - nameStart));
    if (i < value.size() && value[i] == '=') {
      ++i;
      if (!result.charset && EqualsIgnoreCase(name, "charset")) {
        ReadParameterValue(value, i, &result.charset.emplace());
      } else {
        ReadParameterValue(value, i, nullptr);
      }
    }
    ++i;  // past the ";"
  }
  return result;
}

}  // namespace lanxitong::charset
