/*
 * Turns a card list into Card values, stopping at the first bad line with a CardFileError.
 * ParseCards cuts the text into lines, drops comments and blank lines, and passes the split fields
 * to ParseLine, which validates them and copies them into a Card. The fields are views into the
 * caller's text, while the cards own their strings. LoadCards reads a file whole and puts its path
 * in front of whatever message ParseCards throws.
 */
#include "tools/CardBook.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "text/AsciiText.h"

namespace lanxitong::standin {
namespace {

constexpr std::size_t kMaxNumberLength = 64;

bool IsNumberChar(char c) {
  return IsAsciiDigit(c) || IsAsciiLetter(c) || c == '.' || c == '-' || c == '_';
}

// An optional minus, digits, and optionally a point with one or two digits.
bool IsAmount(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < s.size() && IsAsciiDigit(s[digits])) ++digits;
  // One to nine digits must stand before the point, so ".50" and "-" are refused.
  if (digits == 0 || digits > 9) return false;
  s.remove_prefix(digits);
  if (s.empty()) return true;
  // The size includes the point: "12.3" and "12.34" pass, "12." and "12.345" do not.
  if (s.front() != '.' || s.size() < 2 || s.size() > 3) return false;
  for (char c : s.substr(1)) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

int TwoDigits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

bool IsDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  // The digits are checked before TwoDigits runs, since it does its arithmetic on any character it
  // is given.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!IsAsciiDigit(s[i])) return false;
  }
  const int month = TwoDigits(s, 5);
  const int day = TwoDigits(s, 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Blanks at the end of a line leave an empty stretch here, which is not a field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

[[noreturn]] void Fail(std::size_t lineNumber, const std::string& what) {
  throw CardFileError("line " + std::to_string(lineNumber) + ": " + what);
}

Card ParseLine(std::size_t lineNumber, const std::vector<std::string_view>& fields) {
  Card card;
  // ParseCards skips lines without fields, so there is always a first one.
  const std::string_view number = fields[0];
  if (number.size() > kMaxNumberLength) {
    Fail(lineNumber,
         "card number is longer than " + std::to_string(kMaxNumberLength) + " characters");
  }
  for (char c : number) {
    if (!IsNumberChar(c)) {
      Fail(lineNumber, "card number \"" + std::string(number) +
                           "\" may hold only ASCII letters, digits, '.', '-' and '_'");
    }
  }
  card.number = number;

  // Tested before the field count, because an error card has just two fields. Its balance and
  // validUntil stay empty.
  if (fields.size() >= 2 && fields[1] == "error") {
    if (fields.size() > 2) Fail(lineNumber, "an error card takes no further fields");
    card.kind = CardKind::kError;
    return card;
  }
  if (fields.size() < 3 || fields.size() > 4) {
    Fail(lineNumber, "expected \"number balance end-of-validity [large]\" or \"number error\"");
  }
  if (!IsAmount(fields[1])) {
    Fail(lineNumber, "balance \"" + std::string(fields[1]) + "\" is not an amount like 12.34");
  }
  if (!IsDate(fields[2])) {
    Fail(lineNumber,
         "end of validity \"" + std::string(fields[2]) + "\" is not a date like 2030-12-31");
  }
  card.balance = fields[1];
  card.validUntil = fields[2];
  if (fields.size() == 4) {
    if (fields[3] != "large") {
      Fail(lineNumber, "unknown card kind \"" + std::string(fields[3]) + "\" (only \"large\")");
    }
    card.kind = CardKind::kLarge;
  }
  return card;
}

}  // namespace

std::vector<Card> ParseCards(std::string_view text) {
  // A UTF-8 byte order mark would otherwise become part of the first card number and fail its
  // character check.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Card> cards;
  std::unordered_map<std::string, std::size_t> firstLine;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    // Counted before any line is skipped, so that messages give the line's place in the file.
    ++lineNumber;
    const std::size_t eol = text.find('\n');
    // Without a line feed eol is npos and substr takes the rest, so the last line needs no line
    // end.
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fields = SplitFields(line);
    if (fields.empty()) continue;
    Card card = ParseLine(lineNumber, fields);
    // emplace leaves an existing entry alone, so for a repeated number seen->second is still the
    // line that listed it first.
    const auto [seen, isNew] = firstLine.emplace(card.number, lineNumber);
    if (!isNew) {
      Fail(lineNumber, "card " + card.number + " is listed twice (first on line " +
                           std::to_string(seen->second) + ")");
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

std::vector<Card> LoadCards(const std::filesystem::path& file) {
  std::error_code ec;
  // With an error code this does not throw: a missing file answers false and is reported by the
  // open check below.
  if (std::filesystem::is_directory(file, ec)) throw CardFileError(file.string() + ": is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CardFileError(file.string() + ": cannot be opened");
  std::ostringstream text;
  // An empty file sets failbit on text, which is not looked at, so it simply gives no cards.
  text << in.rdbuf();
  if (in.bad()) throw CardFileError(file.string() + ": cannot be read");
  try {
    return ParseCards(text.str());
  } catch (const CardFileError& e) {
    throw CardFileError(file.string() + ": " + e.what());
  }
}

}  // namespace lanxitong::standin
