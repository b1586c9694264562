#include "ui/Startup.h"

#include <lanxitong/BuildSettings.h>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "ui/Style.h"
#include "ui/Translations.h"

namespace lanxitong {

namespace {

void setDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QString::fromUtf8(ApplicationId));
  // Every size the build drew (ui/resources/Icon.cmake), each a resource
  // under :/icons; the window system picks the ones it shows. Read as the
  // PNG files they are, by Qt's own PNG reader: a reader that may still
  // detect the format (QIcon::addFile's, or one only told "png") loads
  // every image format plugin to ask it first (Qt 6.4).
  const QDir drawn(QStringLiteral(":/icons"));
  QIcon icon;
  for (const QString& name : drawn.entryList(QDir::Files)) {
    QImageReader reader(drawn.filePath(name), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  QGuiApplication::setWindowIcon(icon);
}

// The window's layout declares 微软雅黑, a Windows font. Elsewhere the same
// family under its Latin name, or the usual Chinese fonts of Linux and macOS,
// stand in for it.
void substituteWindowFont() {
  QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                             {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                              QStringLiteral("PingFang SC"), QStringLiteral("Sans Serif")});
}

}  // namespace

void setUpApplication() {
  setDesktopIdentity();
  substituteWindowFont();
  installTranslations(userLanguage());
  applyStyle(QStringLiteral("TabletDark"));
}

}  // namespace lanxitong
