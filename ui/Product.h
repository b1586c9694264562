// The product's identity: the one place that names it.
#pragma once

#include <lanxitong/BuildSettings.h>

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace lanxitong {

// The product code, sent to the maker's page by the update link.
inline constexpr QStringView kProductCode = u"lanxitong";
// The product's title, in the user's language: the window caption (directly
// followed by the version) and the caption of the query page.
inline QString productTitle() {
  return QCoreApplication::translate("lanxitong::Product", "澜溪通卡余额查询");
}
// The version the window shows and the update link reports.
inline constexpr QLatin1StringView kProductVersion{Version, sizeof(Version) - 1};

}  // namespace lanxitong
