#include "ui/platform/PasteSafeTextEdit.h"

#include <QMimeData>

#if QT_VERSION > QT_VERSION_CHECK(6, 4, 2)
#pragma message( \
    "PasteSafeTextEdit: checked against Qt 6.4.2 only; see whether this Qt still crashes on a paste of no format")
#endif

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
  QMimeData own;
  own.setText(text);
  QPlainTextEdit::insertFromMimeData(&own);
}

}  // namespace lanxitong
