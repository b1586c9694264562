#include "cli/CardReport.h"

#include "text/Utf8.h"

namespace lanxitong {

std::vector<std::u16string_view> ResultLines(std::u16string_view result) {
  std::vector<std::u16string_view> lines;
  if (result.empty()) return lines;
  for (;;) {
    const std::size_t end = result.find(u"\r\n");
    lines.push_back(result.substr(0, end));
    if (end == std::u16string_view::npos) break;
    result.remove_prefix(end + 2);
  }
  return lines;
}

std::optional<LabelledValue> SplitAtLabel(std::u16string_view line) {
  const std::size_t colon = line.find_first_of(u"：:");
  if (colon == std::u16string_view::npos) return std::nullopt;
  return LabelledValue{line.substr(0, colon), line.substr(colon + 1)};
}

void AppendJsonString(std::string& out, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  const auto flush = [&](std::size_t upTo) {
    // EncodeUtf8 turns an unpaired surrogate into U+FFFD.
    const std::u16string_view run = text.substr(plain, upTo - plain);
    const std::size_t at = out.size();
    out.resize(at + MaxUtf8Bytes(run.size()));
    out.resize(at + EncodeUtf8(run, out.data() + at));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c != u'"' && c != u'\\' && c != 0x7F) continue;
    flush(i);
    plain = i + 1;
    switch (c) {
      case u'"':
        out += "\\\"";
        break;
      case u'\\':
        out += "\\\\";
        break;
      case u'\b':
        out += "\\b";
        break;
      case u'\f':
        out += "\\f";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
    }
  }
  flush(text.size());
  out += '"';
}

namespace {

// UTF-8 bytes, ill-formed ones included (a failure message may quote the
// server), as a JSON string: each ill-formed sequence becomes U+FFFD.
void AppendJsonUtf8(std::string& out, std::string_view utf8) {
  AppendJsonString(out, std::u16string_view(FromUtf8(utf8)));
}

}  // namespace

std::string JsonLine(const CardReport& report) {
  std::string out = "{\"card\":";
  AppendJsonUtf8(out, std::string_view(report.card));
  out += ",\"outcome\":";
  switch (report.outcome) {
    case CardReport::Outcome::kFound: {
      out += "\"found\",\"lines\":[";
      const auto lines = ResultLines(report.result);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, lines[i]);
      }
      out += "],\"fields\":[";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ',';
        const auto field = SplitAtLabel(lines[i]);
        if (!field) {
          out += "null";
          continue;
        }
        out += "{\"label\":";
        AppendJsonString(out, field->label);
        out += ",\"value\":";
        AppendJsonString(out, field->value);
        out += '}';
      }
      out += ']';
      break;
    }
    case CardReport::Outcome::kNotFound:
      out += "\"not-found\"";
      break;
    case CardReport::Outcome::kFailed:
      out += "\"failed\",\"failure\":{\"kind\":";
      AppendJsonUtf8(out, std::string_view(report.failureKind));
      out += ",\"message\":";
      AppendJsonUtf8(out, std::string_view(report.failureMessage));
      if (report.failureKind == "status") {
        out += ",\"status\":" + std::to_string(report.failureStatus);
      }
      out += '}';
      break;
  }
  out += "}\n";
  return out;
}

std::string TextBlock(std::u16string_view result) {
  std::string out;
  for (const auto line : ResultLines(result)) {
    out += ToUtf8(line);
    out += '\n';
  }
  if (out.empty()) out = "\n";
  return out;
}

}  // namespace lanxitong
