// Whether there is a display to show the window on.
#pragma once

namespace lanxitong {

// Called before the application object exists.
//
// Cause: where windows go to an X11 or Wayland display server (Linux and the
// BSDs), QApplication's constructor cannot fail softly: without a server it
// ends the process. Symptom: with no DISPLAY (over ssh, in a service) the
// window program aborts with "could not connect to display" and a core dump,
// and exit status 134. Platform: Linux and the BSDs; Windows and macOS always
// have their window system.
//
// This checks first that QT_QPA_PLATFORM chooses a platform, or that a server
// accepts a connection at WAYLAND_DISPLAY or at DISPLAY. Without one it
// writes one line on standard error saying no display was found and returns
// false. Always true on Windows and macOS.
bool displayFound();

}  // namespace lanxitong
