#include "ui/platform/Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/platform/MemoBounds.h"

namespace lanxitong {

void MemoLinesAdd(QPlainTextEdit* memo, const QString& text) {
  // Bounded first: the rest of the work then has a bounded text to do.
  QString lines = BoundedAddedLines(text);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(u'\r', u'\n');

  const bool lastLineEmpty = memo->document()->lastBlock().text().isEmpty();
  const QString added =
      lastLineEmpty ? lines + u'\n' : (lines.isEmpty() ? QStringLiteral("\n\n") : u'\n' + lines);

  MakeRoom(memo, added);
  QTextCursor cursor = memo->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

}  // namespace lanxitong
