// A filter on the characters typed into a text control.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace lanxitong {

// The characters that a key press types, as a keyboard delivers them to a
// text control: its text, Backspace (8) and Enter (13) for their keys, the
// control characters 1 to 26 for Ctrl with a letter (Ctrl+C is 3, Ctrl+V is
// 22, Ctrl+X is 24). Empty for keys that type no character: Tab, Delete,
// arrows, Home, End, function keys, modifiers alone.
QString TypedText(const QKeyEvent& event);

// Lets through only the characters that `passes` accepts, of those typed into
// `target` by a key press (TypedText) or committed by an input method; the
// control receives the others' key presses not at all. A key press whose
// characters all pass, and keys that type no character, reach the control
// untouched. Text that arrives another way (pasted from the context menu,
// set by the program) is not seen. A failure of `passes` goes to the default
// error display and the character is dropped.
//
// Qt delivers a key to a combo box, which hands it to its edit directly: to
// filter what is typed into an editable combo box, install a filter on the
// box and another on its edit.
class CharacterFilter : public QObject {
  Q_OBJECT
 public:
  using Passes = std::function<bool(QChar)>;

  // Installs itself on `target`, which owns it.
  CharacterFilter(QWidget* target, Passes passes);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The characters of `typed` that pass; nullopt when `passes` failed.
  std::optional<QString> Filter(const QString& typed);

  QWidget* target_;
  Passes passes_;
  bool forwarding_ = false;
};

}  // namespace lanxitong
