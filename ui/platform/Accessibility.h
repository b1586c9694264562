// What assistive technology is told about the program's controls.
#pragma once

namespace lanxitong {

// Lets a combo box that has an accessible name be called by it. Qt names a
// combo box on Unix by its current text, so a screen reader would read out the
// number typed into the number box instead of what the box is for; with this,
// the name is the accessible name and the text is the value. Idempotent.
void InstallAccessibleNames();

}  // namespace lanxitong
