// The stand-in's page files (tools/pages/*.html), embedded in the program at
// build time, and the filling of their "{{name}}" placeholders.
//
// The files are UTF-8 pages that read and edit as pages; the variable parts
// are placeholders that Site fills in before encoding a page for the wire.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lanxitong::standin {

struct PageFile {
  std::string_view name;  // the file name, e.g. "operator.html"
  std::string_view text;  // its bytes, as in the source tree
};

// Every embedded page file, in file name order. Defined in the generated
// source that the build makes from tools/pages.
std::span<const PageFile> PageFiles();

// The text of the page file of that name; throws std::logic_error when there
// is none (a page file missing from the build).
std::string_view PageText(std::string_view name);

// A placeholder's name and the text that takes its place.
using PageValue = std::pair<std::string_view, std::string_view>;

// `page` with each "{{name}}" replaced by its value, in one pass: a value is
// inserted as it is, never scanned for placeholders itself. Throws
// std::logic_error for a placeholder without a value and for a value that no
// placeholder uses, so that a page file and its code cannot drift apart.
std::string FillPage(std::string_view page, std::initializer_list<PageValue> values);

// FillPage, appending to `out` instead (for pages made of many pieces).
void AppendFilledPage(std::string& out, std::string_view page,
                      std::initializer_list<PageValue> values);

}  // namespace lanxitong::standin
