// The card's values that lanxitong-query's JSON gives typed, for scripts that
// should not take a number out of the page's text themselves: the balance as
// a plain decimal number and the end of validity as a calendar date. Each
// reader takes the value of one result line (the text after its label's
// colon) and answers nullopt for anything that is not plainly such a value:
// nothing is guessed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanxitong {

// The labels of the result's lines that hold the two values.
inline constexpr std::u16string_view kBalanceLabel = u"卡内余额";
inline constexpr std::u16string_view kValidUntilLabel = u"卡有效截止";

// The most digits a balance may have: up to 15 significant decimal digits
// survive a round trip through a double, so a reader that turns the string
// into one (awk, jq, JavaScript) still gets the number exactly.
inline constexpr std::size_t kMaxBalanceDigits = 15;

struct Balance {
  std::string amount;        // ASCII: -?(0|[1-9][0-9]*)(\.[0-9]+)?
  std::u16string_view unit;  // the text after the number, e.g. u"元"; may be empty
};

// The value as an amount and the text after it. Blanks (space, tab) around
// the value and between number and text are skipped. The number is ASCII: an
// optional '-', digits in groups of three split by ',' or without
// separators, and an optional '.' with at least one digit after it ("12.34",
// "12,345.67", ".50", "-3.00", "8"). The amount drops the separators and
// leading zeros and writes "0" before a leading point ("0.50"); the digits
// after the point stay as written. Nullopt when the value does not start with
// such a number; when the number holds more than kMaxBalanceDigits digits as
// written (leading zeros included, and the 0 before a leading point); or when
// it runs on into something that is no unit: ASCII text straight after it
// ("2024-06-01", "1.5e3") or a full-width digit, sign or separator ("1２",
// "1．5").
std::optional<Balance> ReadBalance(std::u16string_view value);

// The value as a date "YYYY-MM-DD" when, blanks around it aside, it is
// exactly one in ASCII digits and a real day of the Gregorian calendar (year
// 0001 to 9999); nullopt otherwise.
std::optional<std::string> ReadDate(std::u16string_view value);

}  // namespace lanxitong
