/*
 * Passes a leniently parsed link to QDesktopServices and drops its answer.
 */
#include "ui/platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace lanxitong {

void ShellOpen(const QString& link) {
  static_cast<void>(QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode)));
}

}  // namespace lanxitong
