// The one start-up of the window program, shared by main(), the window tests'
// fixture, the window driver and the soak, so that they test what runs.
#pragma once

namespace lanxitong {

// Sets up the running QApplication as the program shows its windows:
//   - its desktop identity: the application id (on Wayland the id by which
//     docks show the desktop entry's icon) and the window icon in every size
//     the build drew;
//   - stand-ins for the window's font family where it is missing;
//   - the texts in the user's language;
//   - the dark style for every window (when it is missing, its error box, and
//     the start goes on in the system's look).
// Throws StyleError for a carried style that cannot be read.
void setUpApplication();

}  // namespace lanxitong
