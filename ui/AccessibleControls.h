// Controls whose accessible interfaces say more than Qt's own: a push
// button that can be busy, and a label whose text a keyboard or
// screen-reader user can reach, select and copy.
#pragma once

class QLabel;
class QPushButton;

namespace lanxitong {

// Marks `button` busy or not: focusable and enabled, but drawn with the
// style's disabled look (its "busy" property, which the style sheet matches)
// and reporting the busy state to assistive technology, with the change
// sent. What it does with clicks meanwhile is its owner's business (查询
// drops them). Call once with false before anything asks for the button's
// accessible interface.
void setBusyLook(QPushButton* button, bool busy);

// Makes `label`'s text selectable with the mouse and the keyboard, puts the
// label in the tab order, and gives it an accessible interface with the text
// interface (Qt's own for labels has none, so a screen reader could neither
// read it by character nor see a selection): the status line (an address to
// copy) and the maker's address on the 关于 page.
void makeSelectableLabel(QLabel* label);

}  // namespace lanxitong
