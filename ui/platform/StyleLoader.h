// Visual styles carried inside the executable: reading them, applying one.
#pragma once

#include <QByteArray>
#include <QPalette>
#include <QString>
#include <stdexcept>

namespace lanxitong {

// A style resource that is present but cannot be read.
class StyleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One style as stored in a resource. The data is UTF-8 text:
//
//   LXSTYLE <name>                      the first line: the style's own name
//   # comment                           blank lines and comments are skipped
//   palette <Role> <#rrggbb>            a colour for every group
//   palette <Role> <Group> <#rrggbb>    a colour for Active, Inactive or Disabled
//   stylesheet                          the rest of the data is a Qt style sheet
//
// Roles and groups are the names of QPalette::ColorRole and ColorGroup.
struct StyleData {
  QString name;
  QPalette palette;
  QString styleSheet;
};

// Reads style data; throws StyleError when it is not in the format above.
StyleData ParseStyle(const QByteArray& data);

// Where the executable carries its styles: one resource per style.
inline constexpr char kCarriedStyles[] = ":/styles";

// Makes the style of that name (letter case aside) the active style of the
// whole application: the active one is kept, otherwise every style under
// `resourceDir` is registered under the name stored in its data and the
// matching one is applied (a Fusion base with the style's palette and style
// sheet). Not found: with `showErrorBox`, the box "Style '<name>' not found"
// (caption "Error", error icon, one button "&Close") is shown first; the
// answer is false and the look stays as it was. A style resource that cannot
// be read throws StyleError.
bool TryApplyStyle(const QString& name, bool showErrorBox = true,
                   const QString& resourceDir = QString::fromLatin1(kCarriedStyles));

// Name of the active style; empty while the system's look is in use.
QString ActiveStyleName();

}  // namespace lanxitong
