#include "query/charset/CharsetNames.h"

#include <unicode/ucnv.h>
#include <unicode/uenum.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "text/AsciiText.h"

namespace lanxitong::charset {

bool operator==(const CharsetDecoding& a, const CharsetDecoding& b) {
  if (a.decoding != b.decoding) return false;
  if (a.converter == nullptr || b.converter == nullptr) return a.converter == b.converter;
  return std::strcmp(a.converter, b.converter) == 0;
}

namespace {

constexpr CharsetDecoding kByteForCharacter{Decoding::kByteForCharacter, nullptr};
constexpr CharsetDecoding kAscii{Decoding::kAscii, nullptr};

constexpr CharsetDecoding Converter(const char* name) { return {Decoding::kConverter, name}; }

// The names a Chinese page can be expected to declare, with the decoding that
// Windows gives them. ICU's own aliases would decode several differently: it
// takes GB2312 for EUC-CN and GB_2312-80 for the bare 94x94 set, and its
// "UTF-16" reads a byte-order mark and removes it, where Windows reads
// little-endian and keeps the mark.
struct FixedName {
  const char* name;
  CharsetDecoding decoding;
};
constexpr FixedName kFixedNames[] = {
    {"GB2312", Converter("windows-936-2000")},
    {"csGB2312", Converter("windows-936-2000")},
    {"GB_2312-80", Converter("windows-936-2000")},
    {"iso-ir-58", Converter("windows-936-2000")},
    {"chinese", Converter("windows-936-2000")},
    {"csISO58GB231280", Converter("windows-936-2000")},
    {"GBK", Converter("windows-936-2000")},
    {"CP936", Converter("windows-936-2000")},
    {"MS936", Converter("windows-936-2000")},
    {"windows-936", Converter("windows-936-2000")},
    {"GB18030", Converter("gb18030")},
    {"EUC-CN", Converter("EUC-CN")},
    {"HZ-GB-2312", Converter("HZ")},
    {"Big5", Converter("windows-950-2000")},
    {"csBig5", Converter("windows-950-2000")},
    {"UTF-8", Converter("UTF-8")},
    {"UTF-16", Converter("UTF-16LE")},
    {"UTF-16LE", Converter("UTF-16LE")},
    {"UTF-16BE", Converter("UTF-16BE")},
    {"unicodeFFFE", Converter("UTF-16BE")},
    {"ISO-8859-1", kByteForCharacter},
    {"ISO_8859-1:1987", kByteForCharacter},
    {"iso-ir-100", kByteForCharacter},
    {"ISO_8859-1", kByteForCharacter},
    {"latin1", kByteForCharacter},
    {"l1", kByteForCharacter},
    {"IBM819", kByteForCharacter},
    {"CP819", kByteForCharacter},
    {"csISOLatin1", kByteForCharacter},
    {"US-ASCII", kAscii},
    {"ASCII", kAscii},
    {"iso-ir-6", kAscii},
    {"ANSI_X3.4-1968", kAscii},
    {"ANSI_X3.4-1986", kAscii},
    {"ISO_646.irv:1991", kAscii},
    {"ISO646-US", kAscii},
    {"us", kAscii},
    {"IBM367", kAscii},
    {"cp367", kAscii},
    {"csASCII", kAscii},
    {"windows-1250", Converter("windows-1250")},
    {"windows-1251", Converter("windows-1251")},
    {"windows-1252", Converter("windows-1252")},
    {"windows-1253", Converter("windows-1253")},
    {"windows-1254", Converter("windows-1254")},
    {"windows-1255", Converter("windows-1255")},
    {"windows-1256", Converter("windows-1256")},
    {"windows-1257", Converter("windows-1257")},
    {"windows-1258", Converter("windows-1258")},
};

std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = ToLowerAscii(c);
  return lower;
}

// The decoding of an ICU converter named by its canonical name. The
// byte-order-mark readers "UTF-16" and "UTF-32" give way to their
// little-endian forms, as Windows reads those names; ISO-8859-1 and US-ASCII
// decode without ICU.
CharsetDecoding DecodingOfConverter(const char* canonicalName) {
  if (std::strcmp(canonicalName, "ISO-8859-1") == 0) return kByteForCharacter;
  if (std::strcmp(canonicalName, "US-ASCII") == 0) return kAscii;
  if (std::strcmp(canonicalName, "UTF-16") == 0) return Converter("UTF-16LE");
  if (std::strcmp(canonicalName, "UTF-32") == 0) return Converter("UTF-32LE");
  return Converter(canonicalName);
}

class NameTable {
 public:
  NameTable() {
    for (const FixedName& fixed : kFixedNames) Add(fixed.name, fixed.decoding, NameSource::kFixed);
    // Where the two lists disagree (KS_C_5601-1987, TIS-620) the Windows
    // reading wins, as the names are read the way Windows reads them.
    AddIcuAliases("WINDOWS", NameSource::kWindows);
    AddIcuAliases("IANA", NameSource::kIana);
    AddCpNames();
  }

  const KnownCharsetName* Find(std::string_view name) const {
    if (name.size() > longest_) return nullptr;
    const auto it = byLowerName_.find(Lower(name));
    return it == byLowerName_.end() ? nullptr : &it->second;
  }

  std::vector<KnownCharsetName> All() const {
    std::vector<KnownCharsetName> all;
    all.reserve(byLowerName_.size());
    for (const auto& entry : byLowerName_) all.push_back(entry.second);
    return all;
  }

 private:
  // The first source to name a charset keeps it.
  void Add(std::string_view name, CharsetDecoding decoding, NameSource source) {
    const auto [it, added] = byLowerName_.try_emplace(
        Lower(name), KnownCharsetName{std::string(name), decoding, source});
    if (added) longest_ = std::max(longest_, name.size());
  }

  void AddIcuAliases(const char* standard, NameSource source) {
    const int32_t count = ucnv_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
      const char* converter = ucnv_getAvailableName(i);
      UErrorCode error = U_ZERO_ERROR;
      const std::unique_ptr<UEnumeration, decltype(&uenum_close)> aliases(
          ucnv_openStandardNames(converter, standard, &error), &uenum_close);
      if (U_FAILURE(error)) continue;
      int32_t length = 0;
      while (const char* alias = uenum_next(aliases.get(), &length, &error)) {
        if (U_FAILURE(error)) break;
        Add(std::string_view(alias, std::size_t(length)), DecodingOfConverter(converter), source);
      }
    }
  }

  // Windows names each code page both "windows-NNN" and "cpNNN".
  void AddCpNames() {
    std::vector<std::pair<std::string, CharsetDecoding>> cpNames;
    for (const auto& [lower, known] : byLowerName_) {
      const std::string_view number =
          std::string_view(lower).substr(std::min<std::size_t>(8, lower.size()));
      if (lower.starts_with("windows-") && !number.empty() &&
          std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        cpNames.emplace_back("cp" + std::string(number), known.decoding);
      }
    }
    for (const auto& [name, decoding] : cpNames) Add(name, decoding, NameSource::kWindowsCpNN);
  }

  std::unordered_map<std::string, KnownCharsetName> byLowerName_;
  std::size_t longest_ = 0;
};

const NameTable& Table() {
  static const NameTable table;
  return table;
}

}  // namespace

std::optional<CharsetDecoding> LookUpCharset(std::string_view name) {
  const KnownCharsetName* known = Table().Find(name);
  if (known == nullptr) return std::nullopt;
  return known->decoding;
}

std::vector<KnownCharsetName> KnownCharsetNames() { return Table().All(); }

}  // namespace lanxitong::charset
