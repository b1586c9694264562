// The message boxes of the program.
#pragma once

#include <QMessageBox>
#include <QString>

namespace lanxitong {

// A modal box centred on the screen with the given icon, caption and text and
// one button, which is both the default and the escape button (a click, Enter
// or Esc closes it). Returns when the box is closed.
void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText);

// The plain message box: no icon, one button "OK", the application title as
// caption.
void ShowMessage(const QString& text);

}  // namespace lanxitong
