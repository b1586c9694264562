// Conversion between UTF-16 texts and the bytes of a legacy charset (GBK,
// Big5, windows-1252, ...), through the ICU converter of that name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;  // ICU's converter; only LegacyCharset.cpp sees inside

namespace lanxitong {

// One open converter. Each call converts a whole text from a fresh state, so a
// charset may serve many calls in turn (not at once: it is not thread-safe).
class LegacyCharset {
 public:
  // The charset that ICU knows by `converterName` (ICU's own name matching
  // applies: callers that need exact names look them up first); nothing when
  // ICU has no such converter. Throws std::bad_alloc when ICU runs out of memory.
  static std::optional<LegacyCharset> Open(const char* converterName);

  // The text of `bytes`. Each malformed or unmapped sequence becomes U+FFFD,
  // never an error. The text is written once.
  // GB18030 decodes the same with every ICU (LegacyCharset.cpp): by the
  // standard's 2022 edition, a lone 0x80 malformed.
  std::u16string Decode(std::string_view bytes);

  // The bytes of `text`; nothing when the charset cannot hold one of its
  // characters (an unpaired surrogate included).
  std::optional<std::string> Encode(std::u16string_view text);

  // The bytes of `text`, each character the charset cannot hold written as
  // the single byte `substitute` instead (usually '?').
  std::string EncodeWithSubstitute(std::u16string_view text, char substitute);

 private:
  struct Closer {
    void operator()(UConverter* converter) const;
  };
  LegacyCharset(UConverter* converter, bool gb18030) : converter_(converter), gb18030_(gb18030) {}

  std::u16string DecodeGb18030(std::string_view bytes);

  std::unique_ptr<UConverter, Closer> converter_;
  bool gb18030_;
};

}  // namespace lanxitong
