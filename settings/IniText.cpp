#include "settings/IniText.h"

#include <algorithm>
#include <stdexcept>

#include "text/AsciiText.h"
#include "text/LegacyCharset.h"
#include "text/Utf16Bytes.h"
#include "text/Utf8.h"

namespace lanxitong::ini {

namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Section and key names: blanks around them do not count, and ASCII letters
// match without regard to case. That is enough here: the names are Chinese.
bool EqualNames(std::u16string_view a, std::u16string_view b) {
  return EqualsIgnoreCase(TrimBlanks(a), TrimBlanks(b));
}

bool ContainsLineBreak(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), IsLineBreak);
}

// The bytes of one file seen as code units of its encoding. Positions are byte
// offsets; a code unit is one byte, or two in UTF-16.
class Codec {
 public:
  explicit Codec(std::string_view bytes) : bytes_(bytes), encoding_(DetectEncoding(bytes)) {
    switch (encoding_) {
      case Encoding::kUtf8Bom:
        bodyBegin_ = 3;
        break;
      case Encoding::kUtf16Le:
      case Encoding::kUtf16Be:
        bodyBegin_ = 2;
        unit_ = 2;
        break;
      default:
        break;
    }
    // A UTF-16 file of odd length has one byte too many; it takes no part.
    bodyEnd_ = bytes_.size() - (bytes_.size() - bodyBegin_) % unit_;
  }

  std::size_t Unit() const { return unit_; }
  std::size_t BodyBegin() const { return bodyBegin_; }
  std::size_t BodyEnd() const { return bodyEnd_; }
  bool Damaged() const { return bodyEnd_ != bytes_.size(); }

  char16_t At(std::size_t pos) const {
    switch (encoding_) {
      case Encoding::kUtf16Le:
        return ReadUtf16Unit(bytes_.data() + pos, ByteOrder::kLittleEndian);
      case Encoding::kUtf16Be:
        return ReadUtf16Unit(bytes_.data() + pos, ByteOrder::kBigEndian);
      default:
        return static_cast<unsigned char>(bytes_[pos]);
    }
  }

  // Position of the first unit `c` in [begin, end), or `end`.
  std::size_t Find(std::size_t begin, std::size_t end, char16_t c) const {
    for (; begin < end; begin += unit_) {
      if (At(begin) == c) break;
    }
    return begin;
  }

  // The text of [begin, end). Bytes that are not valid in the encoding become
  // U+FFFD: reading never fails on the file's content.
  std::u16string Decode(std::size_t begin, std::size_t end) {
    const std::string_view piece = bytes_.substr(begin, end - begin);
    std::u16string out;
    if (unit_ == 2) {
      out.reserve(piece.size() / 2);
      for (std::size_t i = begin; i < end; i += 2) out += At(i);
      return out;
    }
    if (std::all_of(piece.begin(), piece.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      return std::u16string(piece.begin(), piece.end());
    }
    return encoding_ == Encoding::kGbk ? Gbk().Decode(piece) : FromUtf8(piece);
  }

  // `text` in the file's encoding; nullopt when the encoding cannot hold it.
  std::optional<std::string> Encode(std::u16string_view text) {
    switch (encoding_) {
      case Encoding::kUtf8:
      case Encoding::kUtf8Bom:
        // An unpaired surrogate is no character UTF-8 can hold.
        if (!IsWellFormedUtf16(text)) return std::nullopt;
        return ToUtf8(text);
      case Encoding::kUtf16Le:
      case Encoding::kUtf16Be: {
        // UTF-16 holds any sequence of code units, unpaired surrogates too.
        std::string out;
        AppendUtf16Bytes(
            text,
            encoding_ == Encoding::kUtf16Le ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian,
            out);
        return out;
      }
      case Encoding::kGbk:
        // Nothing for a character GBK lacks, rather than a "?".
        return Gbk().Encode(text);
    }
    return std::nullopt;
  }

 private:
  LegacyCharset& Gbk() {
    if (!gbk_) {
      gbk_ = LegacyCharset::Open("GBK");
      if (!gbk_) throw std::runtime_error("no GBK converter");
    }
    return *gbk_;
  }

  std::string_view bytes_;
  Encoding encoding_;
  std::size_t unit_ = 1;
  std::size_t bodyBegin_ = 0;
  std::size_t bodyEnd_ = 0;
  std::optional<LegacyCharset> gbk_;
};

// One line: its content [begin, end) and its line break [end, next), which is
// CR LF, LF, CR, or nothing on a last line.
struct Line {
  std::size_t begin = 0, end = 0, next = 0;
  bool Terminated() const { return next != end; }
};

bool NextLine(const Codec& codec, std::size_t pos, Line& line) {
  if (pos >= codec.BodyEnd()) return false;
  const std::size_t u = codec.Unit(), stop = codec.BodyEnd();
  std::size_t end = pos;
  while (end < stop && !IsLineBreak(codec.At(end))) end += u;
  std::size_t next = end;
  if (next < stop) {
    const bool crlf = codec.At(next) == u'\r' && next + u < stop && codec.At(next + u) == u'\n';
    next += crlf ? 2 * u : u;
  }
  line = {pos, end, next};
  return true;
}

// The name of a section header line (first non-blank unit "[" at `first`):
// the text up to the last "]". nullopt when there is no "]", then the line is
// not a header.
std::optional<std::u16string> HeaderName(Codec& codec, std::size_t first, std::size_t end) {
  std::u16string text = codec.Decode(first + codec.Unit(), end);
  const std::size_t close = text.rfind(u']');
  if (close == std::u16string::npos) return std::nullopt;
  text.resize(close);
  return text;
}

// Where `ident` of `section` is, or where it would go.
struct Location {
  bool sectionFound = false;
  // Just past the last non-blank line of the section (the header when it has
  // none): where a new key line goes.
  std::size_t insertAt = 0;
  bool insertAfterUnterminated = false;
  bool keyFound = false;
  std::size_t valueBegin = 0, valueEnd = 0;
};

Location Locate(Codec& codec, std::u16string_view section, std::u16string_view ident) {
  Location loc;
  bool inSection = false;
  Line line;
  for (std::size_t pos = codec.BodyBegin(); NextLine(codec, pos, line); pos = line.next) {
    std::size_t first = line.begin;
    while (first < line.end && IsBlank(codec.At(first))) first += codec.Unit();
    if (first == line.end) continue;  // blank lines never end a section's content
    const char16_t lead = codec.At(first);
    if (lead == u'[') {
      if (auto name = HeaderName(codec, first, line.end)) {
        if (inSection) break;  // only the first section of that name counts
        if (EqualNames(*name, section)) {
          inSection = loc.sectionFound = true;
          loc.insertAt = line.next;
          loc.insertAfterUnterminated = !line.Terminated();
        }
        continue;
      }
    }
    if (!inSection) continue;
    loc.insertAt = line.next;
    loc.insertAfterUnterminated = !line.Terminated();
    if (lead == u';' || lead == u'#') continue;  // a comment
    const std::size_t eq = codec.Find(first, line.end, u'=');
    if (eq == line.end) continue;
    if (EqualNames(codec.Decode(first, eq), ident)) {
      loc.keyFound = true;
      loc.valueBegin = eq + codec.Unit();
      loc.valueEnd = line.end;
      break;  // the first of two equal keys wins
    }
  }
  return loc;
}

// The line break that new lines get: the file's first one, CR LF in a file
// that has none.
std::u16string LineBreakOf(const Codec& codec) {
  Line line;
  for (std::size_t pos = codec.BodyBegin(); NextLine(codec, pos, line); pos = line.next) {
    if (line.Terminated()) {
      std::u16string eol;
      for (std::size_t i = line.end; i < line.next; i += codec.Unit()) eol += codec.At(i);
      return eol;
    }
  }
  return u"\r\n";
}

}  // namespace

Encoding DetectEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Encoding::kUtf8Bom;
  if (bytes.substr(0, 2) == "\xFF\xFE") return Encoding::kUtf16Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Encoding::kUtf16Be;
  return IsWellFormedUtf8(bytes) ? Encoding::kUtf8 : Encoding::kGbk;
}

std::optional<std::u16string> FindValue(std::string_view bytes, std::u16string_view section,
                                        std::u16string_view ident) {
  Codec codec(bytes);
  const Location loc = Locate(codec, section, ident);
  if (!loc.keyFound) return std::nullopt;
  return codec.Decode(loc.valueBegin, loc.valueEnd);
}

std::optional<std::string> SetValue(std::string_view bytes, std::u16string_view section,
                                    std::u16string_view ident, std::u16string_view value) {
  // A line break would split the line and corrupt the file; an "=" in the key
  // or a key that looks like a header or a comment would not read back.
  if (ContainsLineBreak(section) || ContainsLineBreak(ident) || ContainsLineBreak(value)) {
    return std::nullopt;
  }
  if (ident.find(u'=') != std::u16string_view::npos) return std::nullopt;
  if (const auto key = TrimBlanks(ident);
      !key.empty() && (key.front() == u'[' || key.front() == u';' || key.front() == u'#')) {
    return std::nullopt;
  }

  Codec codec(bytes);
  if (codec.Damaged()) return std::nullopt;
  const Location loc = Locate(codec, section, ident);

  std::size_t from, to;
  std::u16string text;
  if (loc.keyFound) {
    from = loc.valueBegin;
    to = loc.valueEnd;
    text = value;
  } else {
    const std::u16string eol = LineBreakOf(codec);
    bool afterUnterminated;
    if (loc.sectionFound) {
      from = loc.insertAt;
      afterUnterminated = loc.insertAfterUnterminated;
    } else {
      from = bytes.size();
      afterUnterminated = from > codec.BodyBegin() && !IsLineBreak(codec.At(from - codec.Unit()));
      text.append(u"[").append(section).append(u"]").append(eol);
    }
    to = from;
    text.append(ident).append(u"=").append(value).append(eol);
    if (afterUnterminated) text.insert(0, eol);
  }

  const std::optional<std::string> encoded = codec.Encode(text);
  if (!encoded) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() - (to - from) + encoded->size());
  out.append(bytes.substr(0, from)).append(*encoded).append(bytes.substr(to));

  // The new bytes must say what was meant, whatever the file held before
  // (a GBK file could, after the change, pass for UTF-8, for instance).
  const std::optional<std::u16string> check = FindValue(out, section, ident);
  if (!check || *check != value) return std::nullopt;
  return out;
}

}  // namespace lanxitong::ini
