/*
 * Turns key presses and input-method commits into the characters they type, then lets through only
 * those the number box accepts. An event whose text passes whole goes on untouched, one that
 * passes in part is swallowed and a cut copy sent in its place. A key press with nothing left is
 * swallowed outright, while a key that types nothing is never held back.
 */
#include "ui/CardNumberKeyFilter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace lanxitong {

QString typedText(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // AltGr arrives as Ctrl+Alt on some platforms; with Alt held the key is taken as ordinary text,
  // not as a control character.
  const bool control = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
  switch (key) {
    case Qt::Key_Backspace:
      return QString(QChar(control ? 0x7F : 0x08));
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QString(QChar(control ? 0x0A : 0x0D));
    case Qt::Key_Escape:
      return QString(QChar(0x1B));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return QString();
    default:
      break;
  }
  if (control && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Ctrl+V gives 22 and is dropped later, but Ctrl+H gives 8, the same code as Backspace, and
    // passes.
    return QString(QChar(key - Qt::Key_A + 1));
  }
  if (control) {
    // Ctrl with a key that is no letter types nothing of its own; what the
    // platform may report as text (a control character) is typed.
    const QString text = event.text();
    return (text.size() == 1 && text[0].unicode() < 0x20) ? text : QString();
  }
  return event.text();
}

bool CardNumberKeyFilter::passes(QChar typed) {
  const char16_t code = typed.unicode();
  return code == 8 || code == 13 || code == u'.' || (code >= u'0' && code <= u'9');
}

CardNumberKeyFilter::CardNumberKeyFilter(QWidget* target) : QObject(target), target_(target) {
  target_->installEventFilter(this);
}

void CardNumberKeyFilter::install(QComboBox* box) {
  new CardNumberKeyFilter(box);
  new CardNumberKeyFilter(box->lineEdit());
}

QString CardNumberKeyFilter::passing(const QString& typed) {
  QString passed;
  for (QChar character : typed) {
    if (passes(character)) passed += character;
  }
  return passed;
}

bool CardNumberKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // sendEvent runs the target's filters again, so the flag lets the filter's own replacement
  // straight through.
  if (watched != target_ || forwarding_) return false;

  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = typedText(*key);
    if (typed.isEmpty()) return false;
    const QString passed = passing(typed);
    if (passed.isEmpty()) return true;
    if (passed == typed) return false;
    // Part of the text passed: deliver that.
    QKeyEvent replacement(QEvent::KeyPress, 0, Qt::NoModifier, passed, key->isAutoRepeat());
    forwarding_ = true;
    QCoreApplication::sendEvent(target_, &replacement);
    forwarding_ = false;
    return true;
  }

  if (event->type() == QEvent::InputMethod) {
    auto* input = static_cast<QInputMethodEvent*>(event);
    const QString committed = input->commitString();
    if (committed.isEmpty()) return false;
    const QString passed = passing(committed);
    // Unlike a key press, a commit with nothing left is still sent on, since the event also
    // carries the preedit text and the range to replace.
    if (passed == committed) return false;
    // The same event with only the characters that passed committed.
    QInputMethodEvent replacement(input->preeditString(), input->attributes());
    replacement.setCommitString(passed, input->replacementStart(), input->replacementLength());
    forwarding_ = true;
    QCoreApplication::sendEvent(target_, &replacement);
    forwarding_ = false;
    return true;
  }
  return false;
}

}  // namespace lanxitong
