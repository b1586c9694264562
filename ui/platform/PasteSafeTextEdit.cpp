#include "ui/platform/PasteSafeTextEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/platform/ResultsBounds.h"

namespace lanxitong {

PasteSafeTextEdit::PasteSafeTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString PastedText(const QMimeData* source) {
  // text() asks for text/plain only; with no formats it answers empty.
  return source ? source->text() : QString();
}

bool PasteSafeTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !isReadOnly() && !PastedText(source).isEmpty();
}

void PasteSafeTextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  const QString text = PastedText(source);
  if (text.isEmpty()) return;
  const QString bounded = BoundedAddedLines(text);
  // MakeRoom counts the box's line breaks as "\n"; a CR LF pair is one.
  QString breaks = bounded;
  breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const int unitsBefore = document()->characterCount();
  MakeRoom(this, breaks);
  if (document()->characterCount() != unitsBefore) {
    // The box was built anew from its newest lines; the paste goes at its end.
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
  }
  QMimeData own;
  own.setText(bounded);
  QPlainTextEdit::insertFromMimeData(&own);
}

}  // namespace lanxitong
