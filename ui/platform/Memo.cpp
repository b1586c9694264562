#include "ui/platform/Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace lanxitong {

void MemoLinesAdd(QPlainTextEdit* memo, const QString& text) {
  QString lines = text;
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(u'\r', u'\n');

  const bool lastLineEmpty = memo->document()->lastBlock().text().isEmpty();
  const QString added =
      lastLineEmpty ? lines + u'\n' : (lines.isEmpty() ? QStringLiteral("\n\n") : u'\n' + lines);

  QTextCursor cursor = memo->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

}  // namespace lanxitong
