// The one start-up of the window program, shared by main(), the window tests'
// fixture, the window driver and the soak, so that they test what runs.
#pragma once

namespace lanxitong {

// Sets up the running QApplication as the program shows its windows: its
// desktop identity (name, icon, application id), the window's texts in
// English for a user whose language is English (else in Chinese) and Qt's
// own texts in the user's language where Qt has them, and the dark style for every window
// (when it is missing, its error box, and the start goes on in the system's
// look). Throws what TryApplyStyle throws for a broken style.
void SetUpApplication();

}  // namespace lanxitong
