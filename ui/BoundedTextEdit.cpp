#include "ui/BoundedTextEdit.h"

#include <QTextCursor>
#include <QTextDocument>

#include "ui/ResultsBounds.h"

namespace lanxitong {

void BoundedTextEdit::insertPastedText(const QString& text) {
  const QString bounded = boundedAddedLines(text);
  // makeRoom counts the box's line breaks as "\n"; a CR LF pair is one.
  QString breaks = bounded;
  breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const int unitsBefore = document()->characterCount();
  makeRoom(this, breaks);
  if (document()->characterCount() != unitsBefore) {
    // The box was built anew from its newest lines; the paste goes at its end.
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
  }
  PasteSafeTextEdit::insertPastedText(bounded);
}

}  // namespace lanxitong
