#include "cli/CardReport.h"

#include "cli/CardValues.h"
#include "text/UnseenCharacters.h"
#include "text/Utf8.h"

namespace lanxitong {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A report's bytes, handed to the sink a piece at a time: once a whole line
// (text) or a whole element of "lines" or "fields" (JSON) takes them to
// kReportPieceBytes, so that no piece ends inside a character or an escape.
// Once the sink fails, nothing more is handed on.
class PieceWriter {
 public:
  explicit PieceWriter(const ByteSink& sink) : sink_(sink) {}

  std::string bytes;

  void PieceEnds() {
    if (bytes.size() >= kReportPieceBytes) Flush();
  }
  bool Flush() {
    if (ok_ && !bytes.empty()) ok_ = sink_(bytes);
    bytes.clear();
    return ok_;
  }

 private:
  const ByteSink& sink_;
  bool ok_ = true;
};

// Appends `text` to `out`, each character for which `escape` appends
// something in place of it escaped, the rest as UTF-8 (an unpaired surrogate
// as U+FFFD). `escape` is given the text and a position and answers how many
// code units it escaped there (0 for none, 2 for a surrogate pair).
template <typename Escape>
void AppendEscaped(std::string& out, std::u16string_view text, Escape escape) {
  std::size_t plain = 0;  // start of the run not yet copied
  const auto copy = [&](std::size_t upTo) {
    const std::u16string_view run = text.substr(plain, upTo - plain);
    const std::size_t at = out.size();
    out.resize(at + MaxUtf8Bytes(run.size()));
    out.resize(at + EncodeUtf8(run, out.data() + at));
  };
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    escaped.clear();
    const std::size_t units = escape(text, i, escaped);
    if (units == 0) continue;
    copy(i);
    out += escaped;
    i += units - 1;
    plain = i + 1;
  }
  copy(text.size());
}

void AppendHex(std::string& out, char32_t c, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// JSON's escapes: the short forms, \uXXXX for the rest.
std::size_t JsonEscape(std::u16string_view text, std::size_t at, std::string& out) {
  const char16_t c = text[at];
  switch (c) {
    case u'"':
      out += "\\\"";
      return 1;
    case u'\\':
      out += "\\\\";
      return 1;
    case u'\b':
      out += "\\b";
      return 1;
    case u'\f':
      out += "\\f";
      return 1;
    case u'\n':
      out += "\\n";
      return 1;
    case u'\r':
      out += "\\r";
      return 1;
    case u'\t':
      out += "\\t";
      return 1;
    default:
      break;
  }
  if (c >= 0x20 && !IsEscapedForDisplay(c)) return 0;
  out += "\\u";
  AppendHex(out, c, 4);
  return 1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The terminal's escapes: \xHH below U+0100, \uHHHH up to U+FFFF,
// \UHHHHHHHH above (a surrogate pair), for every character that is a control
// or is not seen as itself (IsControlOrUnseen) but tab: a line that holds
// them would act on the terminal, or look like another line.
std::size_t DisplayEscape(std::u16string_view text, std::size_t at, std::string& out) {
  char32_t c = text[at];
  std::size_t units = 1;
  if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    units = 2;
  }
  if (c == U'\t' || !IsControlOrUnseen(c)) return 0;
  if (c < 0x100) {
    out += "\\x";
    AppendHex(out, c, 2);
  } else if (c < 0x10000) {
    out += "\\u";
    AppendHex(out, c, 4);
  } else {
    out += "\\U";
    AppendHex(out, c, 8);
  }
  return units;
}

// UTF-8 bytes, ill-formed ones included (a failure message may quote the
// server), as a JSON string: each ill-formed sequence becomes U+FFFD.
void AppendJsonUtf8(std::string& out, std::string_view utf8) {
  AppendJsonString(out, std::u16string_view(FromUtf8(utf8)));
}

// The value of the result's first line whose label is exactly `label`.
std::optional<std::u16string_view> FirstValueOf(std::u16string_view result,
                                                std::u16string_view label) {
  std::optional<std::u16string_view> value;
  ForEachResultLine(result, [&](std::u16string_view line) {
    if (value) return;
    const auto field = SplitAtLabel(line);
    if (field && field->label == label) value = field->value;
  });
  return value;
}

// The typed members after "fields": "balance" with its "unit", "validUntil".
void AppendTypedValues(std::string& out, std::u16string_view result) {
  const auto balanceText = FirstValueOf(result, kBalanceLabel);
  const auto balance = balanceText ? ReadBalance(*balanceText) : std::nullopt;
  if (balance) {
    out += ",\"balance\":\"" + balance->amount + "\",\"unit\":";
    AppendJsonString(out, balance->unit);
  } else {
    out += ",\"balance\":null,\"unit\":null";
  }
  const auto dateText = FirstValueOf(result, kValidUntilLabel);
  const auto date = dateText ? ReadDate(*dateText) : std::nullopt;
  out += ",\"validUntil\":" + (date ? "\"" + *date + "\"" : std::string("null"));
}

}  // namespace

bool IsEscapedForDisplay(char16_t c) {
  return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<LabelledValue> SplitAtLabel(std::u16string_view line) {
  const std::size_t colon = line.find_first_of(u"：:");
  if (colon == std::u16string_view::npos) return std::nullopt;
  return LabelledValue{line.substr(0, colon), line.substr(colon + 1)};
}

void AppendJsonString(std::string& out, std::u16string_view text) {
  out += '"';
  AppendEscaped(out, text, JsonEscape);
  out += '"';
}

bool WriteJsonLine(const CardReport& report, const ByteSink& sink) {
  PieceWriter out(sink);
  std::string& bytes = out.bytes;
  bytes += "{\"card\":";
  AppendJsonUtf8(bytes, report.card);
  bytes += ",\"outcome\":";
  switch (report.outcome) {
    case CardReport::Outcome::kFound: {
      bytes += "\"found\",\"lines\":[";
      // An empty result has no lines here, as it always had: scripts test
      // for an empty array.
      const auto eachLine = [&report](const auto& use) {
        if (!report.result.empty()) ForEachResultLine(report.result, use);
      };
      bool first = true;
      eachLine([&](std::u16string_view line) {
        if (!first) bytes += ',';
        first = false;
        AppendJsonString(bytes, line);
        out.PieceEnds();
      });
      bytes += "],\"fields\":[";
      first = true;
      eachLine([&](std::u16string_view line) {
        if (!first) bytes += ',';
        first = false;
        if (const auto field = SplitAtLabel(line)) {
          bytes += "{\"label\":";
          AppendJsonString(bytes, field->label);
          bytes += ",\"value\":";
          AppendJsonString(bytes, field->value);
          bytes += '}';
        } else {
          bytes += "null";
        }
        out.PieceEnds();
      });
      bytes += ']';
      AppendTypedValues(bytes, report.result);
      break;
    }
    case CardReport::Outcome::kNotFound:
      bytes += "\"not-found\"";
      break;
    case CardReport::Outcome::kFailed:
      bytes += "\"failed\",\"failure\":{\"kind\":";
      AppendJsonUtf8(bytes, report.failureKind);
      bytes += ",\"message\":";
      AppendJsonUtf8(bytes, report.failureMessage);
      if (report.failureKind == "status") {
        bytes += ",\"status\":" + std::to_string(report.failureStatus);
      }
      bytes += '}';
      break;
  }
  bytes += "}\n";
  return out.Flush();
}

bool WriteTextBlock(std::u16string_view result, const ByteSink& sink) {
  PieceWriter out(sink);
  ForEachResultLine(result, [&out](std::u16string_view line) {
    AppendEscaped(out.bytes, line, DisplayEscape);
    out.bytes += '\n';
    out.PieceEnds();
  });
  return out.Flush();
}

std::string DisplayText(std::string_view utf8) {
  std::string out;
  AppendEscaped(out, FromUtf8(utf8), DisplayEscape);
  return out;
}

}  // namespace lanxitong
