#include "ui/ResultLines.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <algorithm>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/ResultsBounds.h"

namespace lanxitong {

void appendResultLines(QPlainTextEdit* box, const QString& text) {
  // Only CR LF, a lone CR and a lone LF end a line. The box's document would
  // also break a line at U+2028 and U+2029 and start a block at its frame
  // marks U+FDD0 and U+FDD1, so these are put in as characters that do not
  // break: the separators as no-break spaces, the marks (noncharacters) as
  // U+FFFD. The text is bounded first, so the rest of the work has a bounded
  // text to do.
  const QString bounded = boundedAddedLines(text);
  QString lines;
  lines.reserve(bounded.size());
  for (qsizetype i = 0; i < bounded.size(); ++i) {
    const char16_t unit = bounded[i].unicode();
    if (unit == u'\r') {
      if (i + 1 < bounded.size() && bounded[i + 1] == u'\n') ++i;
      lines += u'\n';
    } else if (unit == 0x2028 || unit == 0x2029) {
      lines += QChar(0x00A0);
    } else if (unit == 0xFDD0 || unit == 0xFDD1) {
      lines += QChar(0xFFFD);
    } else {
      lines += bounded[i];
    }
  }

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
  constexpr qsizetype kMaxLineLength = 200;
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size() && lines.size() < kMaxLines; ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines << text.mid(start, std::min(i - start, kMaxLineLength));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  const auto balance = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
    return line.contains(QStringLiteral("卡内余额"));
  });
  if (balance != lines.end()) std::rotate(lines.begin(), balance, balance + 1);
  return lines.join(u'\n');
}

}  // namespace lanxitong
