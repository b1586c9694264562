#include "cli/CardValues.h"

#include <chrono>

#include "text/AsciiText.h"

namespace lanxitong {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Characters that would carry a number on: the full-width digits, signs and
// separators, and the ideographic full stop.
bool ContinuesNumber(char16_t c) {
  return (c >= u'\uFF10' && c <= u'\uFF19') || c == u'\uFF0B' || c == u'\uFF0C' || c == u'\uFF0D' ||
         c == u'\uFF0E' || c == u'\u3002';
}

// Whether `digits` (ASCII digits and ',') is a whole number with or without
// separators: "12345", "12,345", "1,234,567"; "" counts (".50").
bool IsGrouped(std::u16string_view digits) {
  const std::size_t first = digits.find(u',');
  if (first == std::u16string_view::npos) return true;
  if (first == 0 || first > 3) return false;
  for (std::size_t i = first; i < digits.size(); i += 4) {
    if (digits[i] != u',' || digits.size() - i < 4) return false;
    for (std::size_t j = i + 1; j < i + 4; ++j) {
      if (!IsDigit(digits[j])) return false;
    }
  }
  return true;
}

// The value of `count` ASCII digits at `at`, or -1 when one is no digit.
int DigitsValue(std::u16string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

}  // namespace

std::optional<Balance> ReadBalance(std::u16string_view value) {
  value = TrimBlanks(value);
  std::size_t at = 0;
  const bool negative = at < value.size() && value[at] == u'-';
  if (negative) ++at;
  // The integer part with its separators, then the point and the fraction.
  const std::size_t integerStart = at;
  while (at < value.size() && (IsDigit(value[at]) || value[at] == u',')) ++at;
  const std::u16string_view integer = value.substr(integerStart, at - integerStart);
  std::u16string_view fraction;
  const bool point = at < value.size() && value[at] == u'.';
  if (point) {
    const std::size_t fractionStart = ++at;
    while (at < value.size() && IsDigit(value[at])) ++at;
    fraction = value.substr(fractionStart, at - fractionStart);
    if (fraction.empty()) return std::nullopt;
  }
  if (integer.empty() && !point) return std::nullopt;
  if (!IsGrouped(integer)) return std::nullopt;
  if (at < value.size() && (value[at] < 0x80 ? !IsBlank(value[at]) : ContinuesNumber(value[at]))) {
    return std::nullopt;
  }

  // The digits as written, leading zeros included, and the 0 put before a
  // leading point count against the bound.
  std::size_t digits = fraction.size() + (integer.empty() ? 1 : 0);
  for (const char16_t c : integer) digits += c != u',';
  if (digits > kMaxBalanceDigits) return std::nullopt;

  Balance balance;
  if (negative) balance.amount += '-';
  const std::size_t signLength = balance.amount.size();
  for (const char16_t c : integer) {
    if (c == u',' || (c == u'0' && balance.amount.size() == signLength)) continue;
    balance.amount += static_cast<char>(c);
  }
  if (balance.amount.size() == signLength) balance.amount += '0';
  if (point) {
    balance.amount += '.';
    for (const char16_t c : fraction) balance.amount += static_cast<char>(c);
  }
  std::u16string_view unit = value.substr(at);
  while (!unit.empty() && IsBlank(unit.front())) unit.remove_prefix(1);
  balance.unit = unit;
  return balance;
}

std::optional<std::string> ReadDate(std::u16string_view value) {
  value = TrimBlanks(value);
  if (value.size() != 10 || value[4] != u'-' || value[7] != u'-') return std::nullopt;
  const int year = DigitsValue(value, 0, 4);
  const int month = DigitsValue(value, 5, 2);
  const int day = DigitsValue(value, 8, 2);
  if (year < 1 || month < 1 || day < 1) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  std::string text;
  for (const char16_t c : value) text += static_cast<char>(c);
  return text;
}

}  // namespace lanxitong
