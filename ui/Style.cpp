#include "ui/Style.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFile>

#include "ui/MessageBox.h"

namespace lanxitong {

namespace {

// The one style the executable carries, and its sheet among the resources.
constexpr char kCarriedStyle[] = "TabletDark";
constexpr char kCarriedSheet[] = ":/styles/TabletDark.qss";

}  // namespace

QPalette tabletDarkPalette() {
  QPalette palette;
  // A role's colour in every group; the few that differ by group follow.
  const struct {
    QPalette::ColorRole role;
    const char* colour;
  } colours[] = {
      {QPalette::Window, "#1f2328"},
      {QPalette::WindowText, "#e6e9ee"},
      {QPalette::Base, "#14171b"},
      {QPalette::AlternateBase, "#252a30"},
      {QPalette::Text, "#e6e9ee"},
      {QPalette::Button, "#2c3238"},
      {QPalette::ButtonText, "#e6e9ee"},
      {QPalette::BrightText, "#ffffff"},
      {QPalette::Light, "#3e464f"},
      {QPalette::Midlight, "#343b43"},
      {QPalette::Mid, "#262b31"},
      {QPalette::Dark, "#15181c"},
      {QPalette::Shadow, "#0b0d0f"},
      {QPalette::Highlight, "#2d7bd6"},
      {QPalette::HighlightedText, "#ffffff"},
      {QPalette::Link, "#6cb6ff"},
      {QPalette::LinkVisited, "#b69cff"},
      {QPalette::ToolTipBase, "#2c3238"},
      {QPalette::ToolTipText, "#e6e9ee"},
      {QPalette::PlaceholderText, "#7d858f"},
  };
  for (const auto& [role, colour] : colours) palette.setColor(role, QColor(colour));
  // Disabled text is dimmed; an inactive window's selection is a darker blue.
  const QColor disabledText("#6c737c");
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabledText);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor("#2a5f9e"));
  return palette;
}

bool applyStyle(const QString& name) {
  if (name.compare(QLatin1String(kCarriedStyle), Qt::CaseInsensitive) != 0) {
    showBox(QMessageBox::Critical, QCoreApplication::translate("lanxitong::Style", "Error"),
            QCoreApplication::translate("lanxitong::Style", "Style '%1' not found").arg(name),
            QCoreApplication::translate("lanxitong::Style", "&Close"));
    return false;
  }
  QFile sheet(QString::fromLatin1(kCarriedSheet));
  if (!sheet.open(QIODevice::ReadOnly))
    throw StyleError(QStringLiteral("Cannot read %1").arg(sheet.fileName()).toStdString());
  QApplication::setStyle(QStringLiteral("Fusion"));
  // The palette before the sheet: the sheet's palette(role) colours are the
  // application palette's.
  QApplication::setPalette(tabletDarkPalette());
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  return true;
}

}  // namespace lanxitong
