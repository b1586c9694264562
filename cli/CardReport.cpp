#include "cli/CardReport.h"

#include "cli/CardValues.h"
#include "text/UnseenCharacters.h"
#include "text/Utf8.h"

namespace lanxitong {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Bytes gathered into pieces of about kReportChunkBytes for a sink. Once the
// sink fails, nothing more is gathered.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(const ByteSink& sink) : sink_(sink) {}

  std::string& Bytes() { return buffer_; }
  // Hands the gathered bytes on once there are enough of them.
  void Gathered() {
    if (buffer_.size() >= kReportChunkBytes) Flush();
  }
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
    buffer_.clear();
    return ok_;
  }
  bool Ok() const { return ok_; }

 private:
  const ByteSink& sink_;
  std::string buffer_;
  bool ok_ = true;
};

// Appends `text` to `out`, each character for which `escape` appends
// something in place of it escaped, the rest as UTF-8 (an unpaired surrogate
// as U+FFFD). `escape` is given the text and a position and answers how many
// code units it escaped there (0 for none, 2 for a surrogate pair). Long runs
// are handed on in pieces, never between the halves of a surrogate pair.
template <typename Escape>
void AppendEscaped(ChunkedOutput& out, std::u16string_view text, Escape escape) {
  std::size_t plain = 0;  // start of the run not yet copied
  const auto copy = [&](std::size_t upTo) {
    const std::u16string_view run = text.substr(plain, upTo - plain);
    std::string& bytes = out.Bytes();
    const std::size_t at = bytes.size();
    bytes.resize(at + MaxUtf8Bytes(run.size()));
    bytes.resize(at + EncodeUtf8(run, bytes.data() + at));
    plain = upTo;
    out.Gathered();
  };
  std::string escaped;
  for (std::size_t i = 0; i < text.size() && out.Ok(); ++i) {
    if (i - plain >= kReportChunkBytes / 4 && !IsLowSurrogate(text[i])) copy(i);
    escaped.clear();
    const std::size_t units = escape(text, i, escaped);
    if (units == 0) continue;
    copy(i);
    out.Bytes() += escaped;
    i += units - 1;
    plain = i + 1;
    out.Gathered();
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

void AppendJson(ChunkedOutput& out, std::u16string_view text) {
  out.Bytes() += '"';
  AppendEscaped(out, text, JsonEscape);
  out.Bytes() += '"';
}

// UTF-8 bytes, ill-formed ones included (a failure message may quote the
// server), as a JSON string: each ill-formed sequence becomes U+FFFD.
void AppendJsonUtf8(ChunkedOutput& out, std::string_view utf8) {
  AppendJson(out, std::u16string_view(FromUtf8(utf8)));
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
void AppendTypedValues(ChunkedOutput& out, std::u16string_view result) {
  const auto balanceText = FirstValueOf(result, kBalanceLabel);
  const auto balance = balanceText ? ReadBalance(*balanceText) : std::nullopt;
  if (balance) {
    out.Bytes() += ",\"balance\":\"" + balance->amount + "\",\"unit\":";
    AppendJson(out, balance->unit);
  } else {
    out.Bytes() += ",\"balance\":null,\"unit\":null";
  }
  const auto dateText = FirstValueOf(result, kValidUntilLabel);
  const auto date = dateText ? ReadDate(*dateText) : std::nullopt;
  out.Bytes() += ",\"validUntil\":" + (date ? "\"" + *date + "\"" : std::string("null"));
}

std::string Collect(const std::function<bool(const ByteSink&)>& write) {
  std::string out;
  write([&out](std::string_view bytes) {
    out += bytes;
    return true;
  });
  return out;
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
  out += Collect([text](const ByteSink& sink) {
    ChunkedOutput chunks(sink);
    AppendJson(chunks, text);
    return chunks.Flush();
  });
}

bool WriteJsonLine(const CardReport& report, const ByteSink& sink) {
  ChunkedOutput out(sink);
  std::string& bytes = out.Bytes();
  bytes += "{\"card\":";
  AppendJsonUtf8(out, std::string_view(report.card));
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
        if (!first) out.Bytes() += ',';
        first = false;
        AppendJson(out, line);
      });
      out.Bytes() += "],\"fields\":[";
      first = true;
      eachLine([&](std::u16string_view line) {
        if (!first) out.Bytes() += ',';
        first = false;
        const auto field = SplitAtLabel(line);
        if (!field) {
          out.Bytes() += "null";
          out.Gathered();  // a record of lines without a colon is handed on too
          return;
        }
        out.Bytes() += "{\"label\":";
        AppendJson(out, field->label);
        out.Bytes() += ",\"value\":";
        AppendJson(out, field->value);
        out.Bytes() += '}';
      });
      out.Bytes() += ']';
      AppendTypedValues(out, report.result);
      break;
    }
    case CardReport::Outcome::kNotFound:
      bytes += "\"not-found\"";
      break;
    case CardReport::Outcome::kFailed:
      bytes += "\"failed\",\"failure\":{\"kind\":";
      AppendJsonUtf8(out, std::string_view(report.failureKind));
      out.Bytes() += ",\"message\":";
      AppendJsonUtf8(out, std::string_view(report.failureMessage));
      if (report.failureKind == "status") {
        out.Bytes() += ",\"status\":" + std::to_string(report.failureStatus);
      }
      out.Bytes() += '}';
      break;
  }
  out.Bytes() += "}\n";
  return out.Flush();
}

std::string JsonLine(const CardReport& report) {
  return Collect([&report](const ByteSink& sink) { return WriteJsonLine(report, sink); });
}

bool WriteTextBlock(std::u16string_view result, const ByteSink& sink) {
  ChunkedOutput out(sink);
  ForEachResultLine(result, [&out](std::u16string_view line) {
    AppendEscaped(out, line, DisplayEscape);
    out.Bytes() += '\n';
  });
  return out.Flush();
}

std::string TextBlock(std::u16string_view result) {
  return Collect([result](const ByteSink& sink) { return WriteTextBlock(result, sink); });
}

std::string DisplayText(std::string_view utf8) {
  return Collect([utf8](const ByteSink& sink) {
    ChunkedOutput out(sink);
    AppendEscaped(out, FromUtf8(utf8), DisplayEscape);
    return out.Flush();
  });
}

}  // namespace lanxitong
