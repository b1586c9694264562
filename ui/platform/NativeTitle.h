// A window's title as the window manager shows it.
#pragma once

class QWidget;

namespace lanxitong {

// Cause: Qt's X11 window never has an empty title on screen; for an empty
// one it tells the window manager the application's name instead. Symptom: a
// message box whose caption must be empty shows "lanxitong" in its title
// bar. Platform: X11, where it is seen; elsewhere Qt's title is left alone.
//
// On X11 this sets the title properties of `window`'s native window (which
// must exist) back to the empty text; elsewhere it does nothing.
void showEmptyNativeTitle(QWidget* window);

}  // namespace lanxitong
