#include "ui/ResultLines.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "query/extract/ResultLines.h"
#include "ui/ResultsBounds.h"

namespace lanxitong {

namespace {

std::u16string_view unitsOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

void appendResultLines(QPlainTextEdit* box, const QString& text) {
  // The text is bounded first, so the rest of the work has a bounded text to
  // do. Its lines (ResultLines) go in with the box's one break between them.
  // The box's document would also break a line at U+2028 and U+2029 and
  // start a block at its frame marks U+FDD0 and U+FDD1, so these are put in
  // as characters that do not break: the separators as no-break spaces, the
  // marks (noncharacters) as U+FFFD.
  const QString bounded = boundedAddedLines(text);
  QString lines;
  lines.reserve(bounded.size());
  bool first = true;
  ForEachResultLine(unitsOf(bounded), [&](std::u16string_view line) {
    if (!first) lines += u'\n';
    first = false;
    for (const char16_t unit : line) {
      if (unit == 0x2028 || unit == 0x2029) {
        lines += QChar(0x00A0);
      } else if (unit == 0xFDD0 || unit == 0xFDD1) {
        lines += QChar(0xFFFD);
      } else {
        lines += QChar(unit);
      }
    }
  });

  const bool lastLineEmpty = box->document()->lastBlock().text().isEmpty();
  const QString added =
      lastLineEmpty ? lines + u'\n' : (lines.isEmpty() ? QStringLiteral("\n\n") : u'\n' + lines);

  makeRoom(box, added);
  QTextCursor cursor = box->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  box->setTextCursor(cursor);
  box->ensureCursorVisible();
}

QString resultAnnouncement(const QString& text) {
  constexpr qsizetype kMaxLines = 16;
  constexpr std::size_t kMaxLineLength = 200;
  // The first lines only: a result may have millions.
  const std::u16string_view units = unitsOf(text);
  QStringList lines;
  for (std::size_t start = 0; lines.size() < kMaxLines;) {
    const LineBreak end = FindLineBreak(units, start);
    const std::u16string_view line = units.substr(start, std::min(end.at - start, kMaxLineLength));
    lines << QString::fromUtf16(line.data(), qsizetype(line.size()));
    if (end.length == 0) break;
    start = end.at + end.length;
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  const auto balance = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
    return line.contains(QStringLiteral("卡内余额"));
  });
  if (balance != lines.end()) std::rotate(lines.begin(), balance, balance + 1);
  return lines.join(u'\n');
}

}  // namespace lanxitong
