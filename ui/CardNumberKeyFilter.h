// What may be typed into the card number box.
#pragma once

#include <QChar>

#include "ui/platform/CharacterFilter.h"

class QComboBox;

namespace lanxitong {

// The number box's key filter: of the characters typed, only the digits
// 0 to 9, ".", Backspace (8) and Enter (13) reach the box; every other one
// (letters, the space, other scripts' digits, Ctrl+V's and Ctrl+A's control
// characters) is dropped. Keys that type no character (Delete, arrows, Home,
// End, Tab) and text pasted through the context menu or Shift+Insert are not
// affected.
class CardNumberKeyFilter : public CharacterFilter {
  Q_OBJECT
 public:
  static bool Passes(QChar typed);

  // Filters what is typed into `box`: installs one filter on the box and one
  // on its edit (see CharacterFilter), owned by them.
  static void Install(QComboBox* box);

 private:
  explicit CardNumberKeyFilter(QWidget* target);
};

}  // namespace lanxitong
