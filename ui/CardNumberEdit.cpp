#include "ui/CardNumberEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <cstddef>
#include <string_view>

#include "text/FirstLine.h"

namespace lanxitong {

namespace {

QString firstLineOf(const QString& text) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  return text.left(static_cast<qsizetype>(UpToFirstLineBreak(units).size()));
}

}  // namespace

CardNumberEdit::CardNumberEdit(QWidget* parent) : QLineEdit(parent) {}

void CardNumberEdit::pasteFirstLine(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  // text() is empty when nothing holds the clipboard or it holds no text.
  const QString line = firstLineOf(QGuiApplication::clipboard()->text(mode));
  // As QLineEdit's own paste: an empty text still replaces a selection.
  if (line.isEmpty() && !hasSelectedText()) return;
  insert(line);
}

void CardNumberEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    pasteFirstLine(QClipboard::Clipboard);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CardNumberEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection where the platform has one (X11),
  // at the place its press put the cursor.
  if (event->button() == Qt::MiddleButton && !isReadOnly() &&
      QGuiApplication::clipboard()->supportsSelection()) {
    deselect();
    pasteFirstLine(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void CardNumberEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The standard menu's Paste is bound to QLineEdit::paste, which takes the
  // whole text; it is found by that binding, whatever its words.
  for (QAction* action : menu->actions()) {
    const bool isPaste = disconnect(action, &QAction::triggered, this, &QLineEdit::paste) ||
                         disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
    if (isPaste) {
      connect(action, &QAction::triggered, this, [this] { pasteFirstLine(QClipboard::Clipboard); });
    }
  }
  menu->popup(event->globalPos());
}

void CardNumberEdit::dropEvent(QDropEvent* event) {
  // The dropped text is asked of the drag source once: QLineEdit::dropEvent
  // gets a copy holding its first line, never the source's own data, whose
  // every question may wait on another program (X11's drag and drop asks the
  // source each time).
  const QMimeData* data = event->mimeData();
  const QString text = data ? data->text() : QString();
  QMimeData firstLine;
  firstLine.setText(firstLineOf(text));
  QDropEvent cut(event->position(), event->possibleActions(), &firstLine, event->buttons(),
                 event->modifiers(), event->type());
  cut.setDropAction(event->dropAction());
  QLineEdit::dropEvent(&cut);
  event->setDropAction(cut.dropAction());
  event->setAccepted(cut.isAccepted());
}

}  // namespace lanxitong
