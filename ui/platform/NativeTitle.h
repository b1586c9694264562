// A window's title as the window manager shows it.
#pragma once

class QWidget;

namespace lanxitong {

// Qt never gives a window an empty title on screen: for an empty one it tells
// the window manager the application's name (the executable's, "lanxitong")
// instead. On X11 this sets the title properties of `window`'s native window
// (which must exist) back to the empty text; elsewhere it does nothing.
void showEmptyNativeTitle(QWidget* window);

}  // namespace lanxitong
