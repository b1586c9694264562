// The window's declared font, wherever the program runs.
#pragma once

#include <QFont>
#include <QString>

namespace lanxitong {

// The font for a declared family and character height in pixels (negative
// as a layout declares it; 0 for the default of 13), with fallbacks that carry
// Chinese on systems without the declared family: the same family under its
// Latin name, then the usual Chinese fonts of Linux and macOS.
QFont DeclaredFont(const QString& family, int height);

}  // namespace lanxitong
