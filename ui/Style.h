// The visual styles the executable carries, and applying one by its name.
#pragma once

#include <QByteArray>
#include <QPalette>
#include <QString>
#include <stdexcept>

namespace lanxitong {

// A carried style that is present but cannot be read.
class StyleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the executable carries its styles: a folder per style, named as the
// style, holding
//   style.qss     a Qt style sheet, drawn on Qt's Fusion style;
//   palette.json  the palette: {"All": {"<Role>": "#rrggbb", ...},
//                 "Active"/"Inactive"/"Disabled": {...}}, where a group's
//                 colours override those of "All". Roles and groups are the
//                 names of QPalette::ColorRole and QPalette::ColorGroup.
inline constexpr char kCarriedStyles[] = ":/styles";

// Reads a palette.json; throws StyleError when it is not in the form above.
QPalette readPalette(const QByteArray& json);

// Makes the style of that name (letter case aside) the look of the whole
// application: Fusion with the style's palette and style sheet. The active
// style is kept as it is. Not found under `folder`: with `showErrorBox`, the
// box "Style '<name>' not found" (caption "Error", error icon, one button
// "&Close") is shown first; the answer is false and the look stays as it was.
// A style that is found but cannot be read throws StyleError.
bool applyStyle(const QString& name, bool showErrorBox = true,
                const QString& folder = QString::fromLatin1(kCarriedStyles));

// Name of the active style; empty while the system's look is in use.
QString activeStyleName();

}  // namespace lanxitong
