// What may be typed into the card number box.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class QComboBox;
class QKeyEvent;
class QWidget;

namespace lanxitong {

// The characters that a key press types, as the keyboard delivers them to a
// text box: its text, Backspace (8) and Enter (13) for their keys, the
// control characters 1 to 26 for Ctrl with a letter (Ctrl+C is 3, Ctrl+V is
// 22, Ctrl+X is 24). Empty for keys that type no character: Tab, Delete,
// arrows, Home, End, function keys, modifiers alone.
QString typedText(const QKeyEvent& event);

// The number box's key filter: of the characters typed, only the digits
// 0 to 9, ".", Backspace (8) and Enter (13) reach the box; every other one
// (letters, the space, other scripts' digits, Ctrl+V's and Ctrl+A's control
// characters) is dropped, and a key press none of whose characters pass
// reaches the box not at all. Characters committed by an input method pass
// the same rule. Keys that type no character (Delete, arrows, Home, End, Tab)
// and text pasted through the context menu or Shift+Insert are not affected.
//
// A QValidator would not do: it judges the whole text, so it would also
// refuse a pasted text, and it lets Ctrl+V paste.
class CardNumberKeyFilter : public QObject {
  Q_OBJECT
 public:
  static bool passes(QChar typed);

  // Filters what is typed into `box`. Qt delivers a key to a combo box, which
  // hands it to its edit directly: one filter goes on the box and one on its
  // edit, each owned by what it watches.
  static void install(QComboBox* box);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit CardNumberKeyFilter(QWidget* target);

  // The characters of `typed` that pass.
  static QString passing(const QString& typed);

  QWidget* target_;
  // True while the filter hands on a replacement event of its own.
  bool forwarding_ = false;
};

}  // namespace lanxitong
