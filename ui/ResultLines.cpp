#include "ui/ResultLines.h"

#include <QPlainTextEdit>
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

}  // namespace lanxitong
