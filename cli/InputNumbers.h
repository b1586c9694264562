// Card numbers from standard input, for the CARD-NUMBER "-" of
// lanxitong-query: one a line, read as their turn comes, so that a long list
// costs no memory and each answer is out before the next line is read. Each
// number is its line up to the first line break; blank lines are skipped.
#pragma once

#include <cstddef>
#include <string>

namespace lanxitong::cli {

// The longest line of standard input taken for a card number, in bytes, its
// line feed not counted. A card number is a few digits; the bound keeps a
// stray file or an endless line from being read into memory.
inline constexpr std::size_t kMaxInputLineBytes = 256;

class InputNumbers {
 public:
  enum class Kind { kNumber, kBadLine, kEnd, kReadError };
  struct Item {
    Kind kind = Kind::kEnd;
    std::string number;  // kNumber: well-formed UTF-8
    std::string why;     // kBadLine: what is wrong with the line, naming it
  };

  // The next number, or why the next line is none, or the end of the input.
  // A line longer than the bound is refused as soon as it passes it, and its
  // rest is dropped before the following line is read.
  Item Next();

 private:
  Item End() const;
  std::string Where() const;

  std::size_t lineNumber_ = 0;
  bool skippingLine_ = false;
};

}  // namespace lanxitong::cli
