#include "query/charset/MarkupReader.h"

#include "text/AsciiText.h"

namespace lanxitong::charset {

namespace {

constexpr std::size_t npos = std::string_view::npos;

enum class Step { kAttribute, kTagEnd, kTextEnd };

constexpr bool EndsTagName(char c) { return IsHtmlSpace(c) || c == '/' || c == '>'; }

// Reads one attribute from position `i` of `s`. Answers kTagEnd with `i` on
// the ">" that closes the tag, kTextEnd when `s` ends before that (also inside
// an unclosed quote), else kAttribute with `i` just past the attribute.
Step ReadAttribute(std::string_view s, std::size_t& i, Attribute& attribute) {
  // A "/" between attributes, as in "<meta/>", is passed over like a space.
  while (i < s.size() && (IsHtmlSpace(s[i]) || s[i] == '/')) ++i;
  if (i == s.size()) return Step::kTextEnd;
  if (s[i] == '>') return Step::kTagEnd;

  // The first byte belongs to the name whatever it is, even "=".
  const std::size_t nameStart = i++;
  while (i < s.size() && !EndsTagName(s[i]) && s[i] != '=') ++i;
  attribute.name = s.substr(nameStart, i - nameStart);
  attribute.value = s.substr(i, 0);

  std::size_t j = i;
  while (j < s.size() && IsHtmlSpace(s[j])) ++j;
  if (j == s.size() || s[j] != '=') return Step::kAttribute;  // no value
  i = j + 1;
  while (i < s.size() && IsHtmlSpace(s[i])) ++i;
  // "name=" at the end: an empty value (the caller finds the end of the text
  // at its next step).
  if (i == s.size()) return Step::kAttribute;
  if (s[i] == '"' || s[i] == '\'') {
    const std::size_t close = s.find(s[i], i + 1);
    if (close == npos) {
      i = s.size();
      return Step::kTextEnd;
    }
    attribute.value = s.substr(i + 1, close - i - 1);
    i = close + 1;
    return Step::kAttribute;
  }
  // A bare value ends at white space or at the ">" of the tag; an empty one
  // ("name=>") leaves the ">" to close the tag.
  const std::size_t valueStart = i;
  while (i < s.size() && !IsHtmlSpace(s[i]) && s[i] != '>') ++i;
  attribute.value = s.substr(valueStart, i - valueStart);
  return Step::kAttribute;
}

// Position of the ">" that closes a tag whose attributes begin at `i`, or npos.
std::size_t FindTagEnd(std::string_view s, std::size_t i) {
  // A ">" ends every attribute name and bare value, so only a quoted value can
  // hold one that does not close the tag: with no quote before the next ">",
  // that ">" closes it. Most tags hold no quote, and a large page has hundreds
  // of thousands of them. Otherwise the attributes are read one by one (from
  // `i` again: a byte is looked at twice at most, the pass stays linear).
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] == '>') return k;
    if (s[k] == '"' || s[k] == '\'') break;
  }
  Attribute ignored;
  for (;;) {
    switch (ReadAttribute(s, i, ignored)) {
      case Step::kAttribute:
        break;
      case Step::kTagEnd:
        return i;
      case Step::kTextEnd:
        return npos;
    }
  }
}

}  // namespace

std::optional<StartTag> MarkupReader::NextStartTag() {
  while (pos_ < text_.size()) {
    const std::size_t open = text_.find('<', pos_);
    if (open == npos || open + 1 == text_.size()) break;
    std::size_t i = open + 1;
    const char c = text_[i];

    if (c == '!' && text_.compare(i + 1, 2, "--") == 0) {
      // A comment ends at the first "-->", which may share the dashes of
      // "<!--": "<!-->" and "<!--->" are whole (empty) comments.
      const std::size_t close = text_.find("-->", i + 1);
      if (close == npos) break;
      pos_ = close + 3;
      continue;
    }
    if (c == '!' || c == '?' ||
        (c == '/' && (i + 1 == text_.size() || !IsAsciiLetter(text_[i + 1])))) {
      // Doctype, processing instruction or other markup declaration: up to the next ">".
      const std::size_t close = text_.find('>', i);
      if (close == npos) break;
      pos_ = close + 1;
      continue;
    }
    if (c == '/' || IsAsciiLetter(c)) {
      const bool endTag = c == '/';
      if (endTag) ++i;
      const std::size_t nameStart = i;
      while (i < text_.size() && !EndsTagName(text_[i])) ++i;
      const std::size_t close = FindTagEnd(text_, i);
      if (close == npos) break;
      pos_ = close + 1;
      if (endTag) continue;
      return StartTag{text_.substr(nameStart, i - nameStart), text_.substr(i, close - i)};
    }
    // A "<" that opens no markup is text.
    pos_ = i;
  }
  pos_ = text_.size();
  return std::nullopt;
}

void MarkupReader::SkipElementContent(std::string_view name) {
  while (pos_ < text_.size()) {
    const std::size_t open = text_.find("</", pos_);
    if (open == npos) break;
    const std::size_t afterName = open + 2 + name.size();
    if (StartsWithIgnoreCase(text_.substr(open + 2), name) &&
        (afterName == text_.size() || EndsTagName(text_[afterName]))) {
      pos_ = open;  // the end tag itself is read as markup
      return;
    }
    pos_ = open + 2;
  }
  pos_ = text_.size();
}

bool AttributeReader::Next(Attribute& attribute) {
  return ReadAttribute(text_, pos_, attribute) == Step::kAttribute;
}

}  // namespace lanxitong::charset
