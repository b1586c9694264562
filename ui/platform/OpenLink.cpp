/*
 * Passes a leniently parsed link to QDesktopServices and returns its answer.
 */
#include "ui/platform/OpenLink.h"

#include <QDesktopServices>
#include <QUrl>

namespace lanxitong {

bool OpenLink(const QString& link) {
  return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

}  // namespace lanxitong
