#include "ui/platform/Display.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QString>

#include "lanxitong/BuildSettings.h"

namespace lanxitong {

void SetDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QString::fromUtf8(ApplicationId));
  // Every size the build drew (ui/resources/Icon.cmake), each a resource
  // under :/icons; the window system picks the ones it shows.
  const QDir drawn(QStringLiteral(":/icons"));
  QIcon icon;
  for (const QString& name : drawn.entryList(QDir::Files)) icon.addFile(drawn.filePath(name));
  QGuiApplication::setWindowIcon(icon);
}

}  // namespace lanxitong
