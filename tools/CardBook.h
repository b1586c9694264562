// The sample cards that the stand-in query server knows, read from a small
// UTF-8 text file: one card a line, fields separated by spaces or tabs,
// everything after a "#" a comment.
//
//   10000001  12.34  2030-12-31          a card with its balance and end of validity
//   88888888  99.99  2031-01-01  large   the same, on a page of about 8 MB
//   99999999  error                      the server answers 500 for this number
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong::standin {

enum class CardKind { kNormal, kLarge, kError };

struct Card {
  std::string number;      // letters, digits, ".", "-" and "_" only: safe in HTML as it is
  std::string balance;     // a decimal amount, e.g. "12.34"; empty for an error card
  std::string validUntil;  // YYYY-MM-DD; empty for an error card
  CardKind kind = CardKind::kNormal;
};

// A card file that cannot be read or holds a bad line; the message names the
// line.
class CardFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cards listed in the text of a card file, in file order. Throws
// CardFileError for a malformed line or a number listed twice.
std::vector<Card> ParseCards(std::string_view text);

// The cards listed in a file; the error message starts with the file's name.
std::vector<Card> LoadCards(const std::filesystem::path& file);

}  // namespace lanxitong::standin
