// A multi-line plain-text box that survives any paste or drop.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QtGlobal>

class QMimeData;

namespace lanxitong {

// A QPlainTextEdit that takes only the text of what is pasted or dropped
// (Ctrl+V, Shift+Insert, the context menu, a middle-click, a drop), and
// nothing when there is no text.
//
// Cause: QWidgetTextControl::insertFromMimeData reads formats().first()
// without looking whether the list is empty. Symptom: a paste from a
// clipboard that offers no format at all crashes the plain control (SIGSEGV
// at address 0x10). Platform: every one; on X11 that is the clipboard as it
// is when no program owns it (right after login, or after the copying program
// has exited); anywhere in-process it is a QMimeData with nothing set. Each
// format query on X11 also asks the server again, so the formats may vanish
// between two queries while a paste is under way. Here the text is read once
// and Qt's insertion is handed a copy made of that text alone, which always
// has exactly one format.
//
// Seen in Qt 6.4.2 (Debian 12); gone in Qt 6.8.2 (Debian 13), whose control
// looks whether the list is empty. The versions between are taken to have
// it (kQtTextControlCrashesOnPasteOfNoFormat); a test runs Qt's own control
// on such a paste and holds the answer to that constant on every build. On a
// Qt without the fault the class still reads the text once and hands on
// only that: what a subclass shapes (BoundedTextEdit), and the one reading
// of formats that may vanish between two queries.
inline constexpr bool kQtTextControlCrashesOnPasteOfNoFormat =
    QT_VERSION < QT_VERSION_CHECK(6, 8, 0);

class PasteSafeTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PasteSafeTextEdit(QWidget* parent = nullptr);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) final;

  // Inserts `text`, read once from a paste or drop and never empty, at the
  // caret as Qt would; a subclass may shape it first.
  virtual void insertPastedText(const QString& text);
};

// The text that a paste of `source` puts into a plain-text box: its plain
// text, empty when it has none or when `source` is null.
QString pastedText(const QMimeData* source);

}  // namespace lanxitong
