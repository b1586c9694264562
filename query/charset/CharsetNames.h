// The charset names that a page or a reply may declare, and how each decodes.
//
// A name is found in any letter case but otherwise exactly: "UTF-8" and
// "utf-8" are found, "utf8" and " UTF-8" are not. The names are those of the
// IANA character-set registry and the Windows code-page names (cpNNN,
// windows-NNN and the x- names) that ICU has a converter for, with the names
// a Chinese page is expected to declare fixed to the decoding Windows gives
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong::charset {

enum class Decoding {
  kByteForCharacter,  // each byte the code unit of the same value (ISO-8859-1)
  kAscii,             // bytes from 0x80 up become U+FFFD
  kConverter,         // through the ICU converter named `converter`
};

struct CharsetDecoding {
  Decoding decoding;
  const char* converter;  // the ICU converter name; null unless kConverter

  friend bool operator==(const CharsetDecoding& a, const CharsetDecoding& b);
};

// Where a name of the table comes from.
enum class NameSource {
  kFixed,        // fixed here: the names a Chinese page is expected to declare
  kWindows,      // ICU's aliases tagged WINDOWS
  kIana,         // ICU's aliases tagged IANA
  kWindowsCpNN,  // "cpNNN" made from a "windows-NNN" of the two lists above
};

struct KnownCharsetName {
  std::string name;  // letter case as the source writes it
  CharsetDecoding decoding;
  NameSource source;
};

// How the charset of that name decodes, or nothing when the name is unknown.
std::optional<CharsetDecoding> LookUpCharset(std::string_view name);

// Every name that LookUpCharset finds, in no particular order.
std::vector<KnownCharsetName> KnownCharsetNames();

}  // namespace lanxitong::charset
