// Showing a top-level window in the middle of its screen.
#pragma once

class QWidget;

namespace lanxitong {

// Shows `window`, its frame centred in the work area of its screen, and
// activates it. The frame is known only once the window is shown, so it is
// placed before and again after.
void ShowCentred(QWidget* window);

}  // namespace lanxitong
