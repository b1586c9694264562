// The edit of the card number box: one line, whatever is pasted into it.
#pragma once

#include <QClipboard>
#include <QLineEdit>

class QContextMenuEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;

namespace lanxitong {

// The number box's edit. As a single-line text box of other toolkits does,
// it takes a pasted or dropped text only up to its first line break (CR or
// LF; UpToFirstLineBreak, the rule the terminal command applies to a number
// too), so that it never holds one: a number copied as a line ("10000002\n")
// arrives as the number. A plain QLineEdit keeps the line break, and the
// settings file then refuses the number.
//
// Every way of pasting goes through the rule: the paste keys (Shift+Insert;
// Ctrl+V only where the key filter lets it through, which the number box's
// does not), the context menu's Paste, the middle button's paste of the
// selection (X11), and a drop. What stands before the line break is taken as
// it is: pasted text does not pass the key filter. An empty clipboard, or one
// with no text, pastes nothing. Typed text and text set by the program are
// left alone.
class CardNumberEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CardNumberEdit(QWidget* parent = nullptr);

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
