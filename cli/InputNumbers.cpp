#include "cli/InputNumbers.h"

#include <cstdio>
#include <string_view>

#include "text/FirstLine.h"
#include "text/Utf8.h"

namespace lanxitong::cli {

InputNumbers::Item InputNumbers::Next() {
  for (;;) {
    // The rest of a line refused as too long is read and dropped first.
    int c = 0;
    if (skippingLine_) {
      while ((c = std::getc(stdin)) != EOF && c != '\n') {
      }
      skippingLine_ = false;
      if (c == EOF) return End();
    }
    std::string line;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
      if (line.size() == kMaxInputLineBytes) {
        // Refused as soon as it passes the bound, not when (or whether)
        // it ends.
        ++lineNumber_;
        skippingLine_ = true;
        return {Kind::kBadLine,
                {},
                Where() + "longer than " + std::to_string(kMaxInputLineBytes) +
                    " bytes; not a card number (the rest of the line is skipped)"};
      }
      line += static_cast<char>(c);
    }
    if (c == EOF && line.empty()) return End();
    ++lineNumber_;
    const std::string_view number = UpToFirstLineBreak(line);
    if (number.find_first_not_of(" \t") == std::string_view::npos) continue;  // blank
    if (!IsWellFormedUtf8(number)) {
      return {Kind::kBadLine, {}, Where() + "not valid UTF-8"};
    }
    return {Kind::kNumber, std::string(number), {}};
  }
}

InputNumbers::Item InputNumbers::End() const {
  return {std::ferror(stdin) ? Kind::kReadError : Kind::kEnd, {}, {}};
}

std::string InputNumbers::Where() const {
  return "standard input, line " + std::to_string(lineNumber_) + ": ";
}

}  // namespace lanxitong::cli
