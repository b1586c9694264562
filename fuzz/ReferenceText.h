// The text operations and the extraction written as plainly as their rules
// read, with no engine, no block search and no single-pass shortcuts: the
// forms the fast ones in query/ are checked against, by the fuzz targets and
// by table tests. Slow but obviously right; every loop here is linear or
// bounded by a needle's length, so long fuzz inputs stay cheap.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong::reference {

// Position (from 1) of the first occurrence of needle that begins at `from`
// or later and lies wholly within text; 0 when needle or text is empty, when
// `from` is below 1, or when there is none.
inline std::size_t Find(std::u16string_view needle, std::u16string_view text, long long from) {
  if (needle.empty() || text.empty() || from < 1) return 0;
  if (needle.size() > text.size()) return 0;
  // The last position at which the whole needle still fits.
  const auto last = static_cast<long long>(text.size() - needle.size()) + 1;
  for (long long p = from; p <= last; ++p) {
    bool equal = true;
    for (std::size_t j = 0; j < needle.size(); ++j) {
      if (text[static_cast<std::size_t>(p - 1) + j] != needle[j]) {
        equal = false;
        break;
      }
    }
    if (equal) return static_cast<std::size_t>(p);
  }
  return 0;
}

// `count` code units from position `start`: a start below 1 counts as 1 with
// the count unchanged; a start past the end or a count of 0 or less gives
// nothing; a count past the end stops there.
inline std::u16string Cut(std::u16string_view text, long long start, long long count) {
  if (count <= 0) return {};
  if (start < 1) start = 1;
  const auto length = static_cast<long long>(text.size());
  if (start > length) return {};
  std::u16string out;
  for (long long p = start; p <= length && p - start < count; ++p) {
    out += text[static_cast<std::size_t>(p - 1)];
  }
  return out;
}

// Every occurrence of oldText, found left to right in the input alone (each
// search starts right after the previous occurrence), replaced by newText.
inline std::u16string ReplaceAll(std::u16string_view text, std::u16string_view oldText,
                                 std::u16string_view newText) {
  if (text.empty() || oldText.empty()) return std::u16string(text);
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, oldText.size()) == oldText) {
      out += newText;
      i += oldText.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The text as code points, each unpaired surrogate code unit taken as U+FFFD
// (what the conversion to UTF-8 does), and back to UTF-16.
inline std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      points.push_back(0xFFFD);
    } else {
      points.push_back(u);
    }
  }
  return points;
}

inline void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// The text with each unpaired surrogate replaced by U+FFFD.
inline std::u16string WellFormed(std::u16string_view text) {
  std::u16string out;
  for (char32_t c : CodePoints(text)) AppendUtf16(out, c);
  return out;
}

// UTF-8 bytes as UTF-16, each maximal ill-formed subsequence (the longest
// start of a well-formed sequence, or else one byte) replaced by one U+FFFD.
inline std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    std::size_t j = 1;
    while (j < length && i + j < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i + j]);
      if (j == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) break;
      ++j;
    }
    if (j < length) {
      out += u'\uFFFD';
      i += j;
      continue;
    }
    char32_t c = b & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    AppendUtf16(out, c);
    i += length;
  }
  return out;
}

inline bool IsTagLineBreak(char32_t c) {
  return c == 0x000A || c == 0x000B || c == 0x000C || c == 0x000D || c == 0x0085 || c == 0x2028 ||
         c == 0x2029;
}

// The tag rule: over code points, a "<" at i opens a tag when a character
// that is no line break follows at i+1 and a ">" stands at i+2 or later; the
// tag runs through the first such ">" and the scan goes on after it. A "<"
// that opens no tag stays and the scan goes on at i+1. After `maxRemovals`
// removals nothing more is removed (what an engine error in the middle
// gives); the replacement of unpaired surrogates covers the whole text.
inline std::u16string StripTags(std::u16string_view text,
                                std::size_t maxRemovals = static_cast<std::size_t>(-1)) {
  const std::vector<char32_t> c = CodePoints(text);
  // nextClose[k]: the index of the first ">" at k or later, c.size() if none.
  std::vector<std::size_t> nextClose(c.size() + 1, c.size());
  for (std::size_t k = c.size(); k-- > 0;) nextClose[k] = c[k] == U'>' ? k : nextClose[k + 1];

  std::u16string out;
  std::size_t removals = 0;
  std::size_t i = 0;
  while (i < c.size()) {
    if (removals < maxRemovals && c[i] == U'<' && i + 1 < c.size() && !IsTagLineBreak(c[i + 1]) &&
        i + 2 <= c.size() && nextClose[i + 2] < c.size()) {
      i = nextClose[i + 2] + 1;
      ++removals;
      continue;
    }
    AppendUtf16(out, c[i++]);
  }
  return out;
}

// The card's lines cut out of a page, step by step with the operations above.
inline std::optional<std::u16string> ExtractCardResult(std::u16string_view page) {
  if (Find(u"返回首页", page, 1) == 0) return std::nullopt;
  const auto length = static_cast<long long>(page.size());
  const auto formEnd = static_cast<long long>(Find(u"</form>", page, 1));
  std::u16string text = Cut(page, formEnd, length - formEnd);
  const auto start = static_cast<long long>(Find(u"bgcolor='#E4F2F3'>卡号\uFF1A", text, 1));
  const auto end = static_cast<long long>(Find(u"</td></tr></table><br>", text, 1));
  text = Cut(text, start, end - start);
  text = ReplaceAll(text, u"bgcolor='#E4F2F3'>", u"");
  text = ReplaceAll(text, u"卡内余额", u"\r\n卡内余额");
  text = ReplaceAll(text, u"卡有效截止", u"\r\n卡有效截止");
  return StripTags(text);
}

}  // namespace lanxitong::reference
