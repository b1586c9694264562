// The typed values of lanxitong-query's JSON on any text: ReadBalance and
// ReadDate answer exactly what a plain form of their rules answers, written
// another way (the number as the longest run of digits, ',' and '.', its
// separators checked by putting them back), and:
//  - an amount is canonical (-?(0|[1-9][0-9]*)(\.[0-9]+)?), within the digit
//    bound, and reads back as itself;
//  - a card's JSON object carries "balance", "unit" and "validUntil" from the
//    first line of each label, or null.
//
// Input: the text (see FuzzInput.h), made mostly of digits, separators,
// signs, blanks, full-width digits, units, dates and the two labels, so that
// every arrangement of them comes up. It is read whole as a value, and as a
// result whose lines carry the labels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CardReport.h"
#include "cli/CardValues.h"
#include "fuzz/FuzzInput.h"
#include "text/Utf8.h"

namespace {

using lanxitong::fuzz::Check;

constexpr std::u16string_view kPieces[] = {
    u"0",      u"1",          u"5",      u"9",
    u"00",     u"123",        u",",      u".",
    u"-",      u" ",          u"\t",     u"元",
    u"１",     u"．",         u"，",     u"。",
    u"－",     u"e",          u"x",      u"\"",
    u"\u00a0", u"2024",       u"-02",    u"-29",
    u"12",     u"-12-3",      u"1-31",   u"\r\n",
    u"\r",     u"卡内余额：", u":",      u"卡有效截止：",
    u"：",     u"卡内余额",   u"\xD83D", std::u16string_view(u"\0", 1),
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Digits with a ',' put back before every third digit from the right.
std::u16string Grouped(std::u16string_view digits) {
  std::u16string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return out;
}

std::optional<lanxitong::Balance> PlainBalance(std::u16string_view value) {
  value = Trim(value);
  std::size_t end = 0;
  if (end < value.size() && value[end] == u'-') ++end;
  const std::size_t numberStart = end;
  while (end < value.size() && (IsDigit(value[end]) || value[end] == u',' || value[end] == u'.')) {
    ++end;
  }
  const std::u16string_view number = value.substr(numberStart, end - numberStart);
  const std::size_t point = number.find(u'.');
  const std::u16string_view integer = number.substr(0, point);
  std::u16string_view fraction;
  if (point != std::u16string_view::npos) {
    fraction = number.substr(point + 1);
    if (fraction.empty()) return std::nullopt;
    for (const char16_t c : fraction) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  std::u16string digits;
  for (const char16_t c : integer) {
    if (c != u',') digits += c;
  }
  if (integer.find(u',') != std::u16string_view::npos && Grouped(digits) != integer) {
    return std::nullopt;
  }
  if (digits.empty() && point == std::u16string_view::npos) return std::nullopt;
  const std::size_t zeroBeforePoint = digits.empty() ? 1 : 0;
  if (zeroBeforePoint + digits.size() + fraction.size() > lanxitong::kMaxBalanceDigits) {
    return std::nullopt;
  }
  if (end < value.size()) {
    const char16_t next = value[end];
    const bool fullWidthNumber = (next >= 0xFF10 && next <= 0xFF19) || next == 0xFF0B ||
                                 next == 0xFF0C || next == 0xFF0D || next == 0xFF0E ||
                                 next == 0x3002;
    if ((next < 0x80 && !IsBlank(next)) || fullWidthNumber) return std::nullopt;
  }
  lanxitong::Balance balance;
  if (value.substr(0, numberStart) == u"-") balance.amount = "-";
  const std::size_t nonZero = digits.find_first_not_of(u'0');
  const std::u16string whole = nonZero == std::u16string::npos ? u"0" : digits.substr(nonZero);
  balance.amount += lanxitong::ToUtf8(whole);
  if (point != std::u16string_view::npos) balance.amount += "." + lanxitong::ToUtf8(fraction);
  balance.unit = Trim(value.substr(end));
  return balance;
}

bool IsCanonical(std::string_view amount) {
  if (!amount.empty() && amount.front() == '-') amount.remove_prefix(1);
  const std::size_t point = amount.find('.');
  const std::string_view whole = amount.substr(0, point);
  if (whole.empty() || (whole.size() > 1 && whole.front() == '0')) return false;
  for (const char c : whole) {
    if (c < '0' || c > '9') return false;
  }
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = amount.substr(point + 1);
  if (fraction.empty()) return false;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int MonthLength(int year, int month) {
  constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kLengths[month - 1];
}

std::optional<std::string> PlainDate(std::u16string_view value) {
  value = Trim(value);
  if (value.size() != 10) return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (std::size_t i = 0, part = 0; i < value.size(); ++i) {
    if (i == 4 || i == 7) {
      if (value[i] != u'-') return std::nullopt;
      ++part;
    } else if (IsDigit(value[i])) {
      parts[part] = parts[part] * 10 + (value[i] - u'0');
    } else {
      return std::nullopt;
    }
  }
  const auto [year, month, day] = parts;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) {
    return std::nullopt;
  }
  return lanxitong::ToUtf8(value);
}

// The JSON members a result's first line of each label gives.
std::string TypedMembers(std::u16string_view result) {
  std::optional<std::u16string_view> balanceValue;
  std::optional<std::u16string_view> dateValue;
  for (const std::u16string_view line : lanxitong::ResultLines(result)) {
    const auto field = lanxitong::SplitAtLabel(line);
    if (!field) continue;
    if (!balanceValue && field->label == lanxitong::kBalanceLabel) balanceValue = field->value;
    if (!dateValue && field->label == lanxitong::kValidUntilLabel) dateValue = field->value;
  }
  std::string out = ",\"balance\":";
  const auto balance = balanceValue ? PlainBalance(*balanceValue) : std::nullopt;
  if (balance) {
    out += "\"" + balance->amount + "\",\"unit\":";
    lanxitong::AppendJsonString(out, balance->unit);
  } else {
    out += "null,\"unit\":null";
  }
  const auto date = dateValue ? PlainDate(*dateValue) : std::nullopt;
  out += ",\"validUntil\":" + (date ? "\"" + *date + "\"" : std::string("null"));
  return out + "}\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lanxitong::fuzz::Input input(data, size);
  const std::u16string text = input.Text(kPieces);

  const auto balance = lanxitong::ReadBalance(text);
  const auto plain = PlainBalance(text);
  Check(balance.has_value() == plain.has_value());
  if (balance) {
    Check(balance->amount == plain->amount);
    Check(balance->unit == plain->unit);
    Check(IsCanonical(balance->amount));
    const auto again =
        lanxitong::ReadBalance(std::u16string(balance->amount.begin(), balance->amount.end()));
    Check(again && again->amount == balance->amount && again->unit.empty());
  }
  Check(lanxitong::ReadDate(text) == PlainDate(text));

  lanxitong::CardReport report;
  report.card = "1";
  report.outcome = lanxitong::CardReport::Outcome::kFound;
  report.result = text;
  std::string json;
  lanxitong::WriteJsonLine(report, [&json](std::string_view piece) {
    json += piece;
    return true;
  });
  const std::string members = TypedMembers(text);
  Check(json.size() >= members.size() &&
        json.compare(json.size() - members.size(), members.size(), members) == 0);
  return 0;
}
