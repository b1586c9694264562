// Controls whose accessible interfaces say more than Qt's own: a push
// button that can be busy, a label whose text can be selected and copied and
// that a screen reader can read, and a combo box named by its label.
#pragma once

class QComboBox;
class QLabel;
class QPushButton;
class QString;

namespace lanxitong {

// Marks `button` busy or not: focusable and enabled, but drawn with the
// style's disabled look (its "busy" property, which the style sheet matches)
// and reporting the busy state to assistive technology, with the change
// sent. What it does with clicks meanwhile is its owner's business (查询
// drops them). Call once with false before anything asks for the button's
// accessible interface.
void setBusyLook(QPushButton* button, bool busy);

// Makes `label`'s text selectable with the mouse (a click gives it the
// focus, so that Ctrl+C and the keyboard's selection keys work there), keeps
// it out of the tab order, and gives it an accessible interface with the
// text interface (Qt's own for labels has none, so a screen reader could
// neither read it by character nor see a selection): the status line (an
// address to copy) and the maker's address on the 关于 page.
void makeSelectableLabel(QLabel* label);

// Sets the text of a label made selectable, telling assistive technology of
// the change once: one insertion of the new text.
//
// Cause: Qt's text control inside a selectable label reports a new text as
// the old one removed and the new one inserted, and does so twice, once when
// it fills its document and once when it lays it out (the frame format set
// again counts as a change of the whole text). Symptom: four text-changed
// events on AT-SPI for one change of the status line, two of them inserting
// the new text, so that a screen reader may say it twice. Platform: every
// one with an accessibility bridge; seen in Qt 6.4.2. While the text is set
// and laid out here (and whenever the label lays it out again before it
// paints, as after the style's polish at the first showing), the label's
// interface offers no text interface, so the bridge drops the control's
// reports; then the one insertion is sent. A build with a newer Qt says so
// (AccessibleControls.cpp), so that whoever moves to it checks the events
// again (tests/ui/atspi-outcome.py counts them).
void setSelectableLabelText(QLabel* label, const QString& text);

// Gives the editable combo box `box` an accessible interface whose name is
// its accessible name (or its buddy label's text) and whose value is its
// text. Qt's own interface answers the text as the name on Unix, counting on
// the labelled-by relation (Qt 6.4, QAccessibleComboBox::text), so that a
// screen reader announced the number box as "10000001" rather than as
// 澜溪通号. Its children (the drop-down list, the edit) and its actions (open
// the list) are Qt's.
void nameComboBoxByLabel(QComboBox* box);

}  // namespace lanxitong
