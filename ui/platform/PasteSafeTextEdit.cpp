#include "ui/platform/PasteSafeTextEdit.h"

#include <QMimeData>

namespace lanxitong {

PasteSafeTextEdit::PasteSafeTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString pastedText(const QMimeData* source) {
  // text() asks for text/plain only; with no formats it answers empty.
  return source ? source->text() : QString();
}

bool PasteSafeTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !isReadOnly() && !pastedText(source).isEmpty();
}

void PasteSafeTextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  const QString text = pastedText(source);
  if (text.isEmpty()) return;
  insertPastedText(text);
}

void PasteSafeTextEdit::insertPastedText(const QString& text) {
  // Qt's insertion of a paste, handed a copy that holds only the text: on a
  // Qt with the fault above never data without a format, on any Qt never
  // more than the text that was read.
  QMimeData own;
  own.setText(text);
  QPlainTextEdit::insertFromMimeData(&own);
}

}  // namespace lanxitong
