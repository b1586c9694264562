// A push button that can be busy: focusable and enabled, but showing the
// style's disabled look and reporting the busy state to assistive technology
// while the work it started runs. What it does with clicks meanwhile is its
// owner's business (查询 drops them).
#pragma once

class QPushButton;

namespace lanxitong {

// Marks `button` busy or not: its "busy" property (which the style sheet
// draws as disabled), and the busy state of its accessible interface, with
// the state change sent to assistive technology.
void setBusyLook(QPushButton* button, bool busy);

}  // namespace lanxitong
