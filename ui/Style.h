// The dark style the executable carries, TabletDark, and applying a style by
// its name.
#pragma once

#include <QPalette>
#include <QString>
#include <stdexcept>

namespace lanxitong {

// The carried style's sheet cannot be read (a build without its resources).
class StyleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TabletDark's palette: dark slate surfaces, light text, a blue accent for
// focus and choice. Every colour of the style that has a palette role is set
// here and only here; the style's sheet (:/styles/TabletDark.qss) names them
// by role, as palette(window-text).
QPalette tabletDarkPalette();

// Makes the carried style of that name (letter case aside) the look of the
// whole application: Qt's Fusion style with TabletDark's palette and style
// sheet, and answers true. The executable carries TabletDark alone: for any
// other name the box "Style '<name>' not found" (caption "Error", error icon,
// one button "&Close") is shown, the look stays as it was and the answer is
// false. Throws StyleError when the style sheet cannot be read.
bool applyStyle(const QString& name);

}  // namespace lanxitong
