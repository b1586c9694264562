// The program's message boxes.
#pragma once

#include <QMessageBox>
#include <QString>

namespace lanxitong {

// A modal box centred on the screen with the given icon, caption and text and
// one button, which is both the default and the escape button (a click, Enter
// or Esc closes it). The text is plain text. An empty caption is shown empty
// (Qt alone would show the program's name there). Returns when the box is
// closed.
void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText);

// The plain message box: no icon, one button "OK", an empty caption.
void showMessage(const QString& text);

}  // namespace lanxitong
