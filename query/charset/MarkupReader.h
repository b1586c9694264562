// A forgiving reader of HTML markup, one byte per character, for the charset
// declarations of a page. It yields start tags with their attributes and
// passes over text, comments, end tags, doctypes and processing
// instructions. Any byte sequence is accepted: every step moves forward, so a
// whole pass is linear in the length of the text, and a construct left open
// at the end (a comment, a tag, a quoted value) simply ends the markup.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lanxitong::charset {

struct StartTag {
  std::string_view name;        // letter case as written
  std::string_view attributes;  // the text between the name and the closing ">"
};

struct Attribute {
  std::string_view name;   // letter case as written
  std::string_view value;  // without its quotes; empty when the attribute has none
};

class MarkupReader {
 public:
  explicit MarkupReader(std::string_view text) : text_(text) {}

  // The next start tag, or nothing when the text ends first. A tag counts only
  // once its closing ">" is found; a ">" inside a quoted value does not close it.
  std::optional<StartTag> NextStartTag();

  // Passes over the content of the element whose start tag was just read, up
  // to its end tag "</name" (any letter case), as for TITLE and SCRIPT whose
  // content is not markup. Without such an end tag the rest of the text is
  // content.
  void SkipElementContent(std::string_view name);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The attributes of a start tag, in order, as HTML writes them: name, then
// optionally "=" and a value in double quotes, in single quotes or bare.
class AttributeReader {
 public:
  explicit AttributeReader(std::string_view attributes) : text_(attributes) {}

  // Reads the next attribute into `attribute`; false when there is none left.
  bool Next(Attribute& attribute);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace lanxitong::charset
