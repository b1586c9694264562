// A line edit that keeps to one line whatever is pasted or dropped into it.
#pragma once

#include <QClipboard>
#include <QLineEdit>

class QContextMenuEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;

namespace lanxitong {

// A QLineEdit that, as the single-line text boxes of other toolkits do, takes
// a pasted or dropped text only up to its first line break (CR or LF), so
// that it never holds one: a number copied as a line ("10000002\n") arrives
// as the number. QLineEdit itself keeps the line break it is given.
//
// Every way of pasting goes through the rule: the paste key (Shift+Insert;
// Ctrl+V unless a filter takes it first), the context menu's Paste, the
// middle button's paste of the selection, and a drop. What stands before the
// line break is taken as it is (any characters); an empty clipboard, or one
// with no text, pastes nothing. Typed text and text set by the program are
// left alone.
class SingleLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit SingleLineEdit(QWidget* parent = nullptr);

  // Replaces the selection with the text of the clipboard (or of the
  // selection clipboard) up to its first line break; does nothing when the
  // edit is read-only, or when that text is empty and nothing is selected.
  void pasteFirstLine(QClipboard::Mode mode = QClipboard::Clipboard);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace lanxitong
