// The window program's footing on the desktop: whether there is a display to
// show the window on, and how the desktop knows the window as the program of
// its desktop entry.
#pragma once

namespace lanxitong {

// Called before the application object exists. Where windows go to an X11 or
// Wayland display server (Linux and the BSDs), Qt aborts when it finds none;
// this checks first that QT_QPA_PLATFORM chooses a platform, or that a server
// accepts a connection at WAYLAND_DISPLAY or at DISPLAY. Without one it
// writes one line on standard error saying no display was found and returns
// false. Always true on Windows and macOS.
bool DisplayFound();

// Called once the application object exists. Names the desktop entry the
// window belongs to (the build's application id: its Wayland application id,
// by which docks show the entry's icon) and gives the window the program's
// icon in every drawn size.
void SetDesktopIdentity();

}  // namespace lanxitong
