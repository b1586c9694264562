// A label whose text a keyboard or screen-reader user can reach, select and
// copy: the status line (an address to copy) and the maker's address on the
// 关于 page.
#pragma once

class QLabel;

namespace lanxitong {

// Makes `label`'s text selectable with the mouse and the keyboard, puts the
// label in the tab order, and gives it an accessible interface with the
// text interface (Qt's own for labels has none, so a screen reader could
// neither read it by character nor see a selection). Call before anything
// asks for the label's accessible interface.
void makeSelectableLabel(QLabel* label);

}  // namespace lanxitong
