// A multi-line plain-text box that survives any paste or drop.
#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace lanxitong {

// A QPlainTextEdit that takes only the text of what is pasted or dropped
// (Ctrl+V, Shift+Insert, the context menu, a middle-click, a drop), within
// the results box's bounds (ResultsBounds), and nothing when there is no text.
//
// Qt 6.4's QWidgetTextControl::insertFromMimeData reads formats().first()
// without looking whether the list is empty, so a clipboard that offers no
// format at all crashes the plain control (SIGSEGV at address 0x10). On X11
// that is the clipboard as it is when no program owns it (right after login,
// or after the copying program has exited); in-process it is a QMimeData with
// nothing set. Each format query on X11 asks the server again, so the formats
// may also vanish between two queries while a paste is under way. Here the
// text is read once and Qt's insertion is handed a copy made of that text
// alone, which always has exactly one format.
//
// A pasted line is as costly to lay out as an appended one (a 1 MB line took
// minutes), so pasted text is bounded as a result is (BoundedAddedLines), and
// room is made in the box first (MakeRoom).
class PasteSafeTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PasteSafeTextEdit(QWidget* parent = nullptr);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

// The text that a paste of `source` puts into a plain-text box: its plain
// text, empty when it has none or when `source` is null.
QString PastedText(const QMimeData* source);

}  // namespace lanxitong
