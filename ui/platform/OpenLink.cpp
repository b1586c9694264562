#include "ui/platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace lanxitong {

bool ShellOpen(const QString& link) {
  return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

}  // namespace lanxitong
