// Qt's own plain-text control, handed a paste of data with no format at all
// (what the clipboard offers on X11 when nobody owns it). Exits 0 where Qt
// survives it; a Qt with the fault PasteSafeTextEdit guards against dies
// here by a signal (SIGSEGV in Qt 6.4.2).
#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {

struct QtOwnTextEdit : QPlainTextEdit {
  using QPlainTextEdit::insertFromMimeData;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QtOwnTextEdit edit;
  edit.setPlainText(QStringLiteral("ab"));
  const QMimeData noFormat;
  edit.insertFromMimeData(&noFormat);
  return edit.toPlainText() == QStringLiteral("ab") ? 0 : 3;
}
