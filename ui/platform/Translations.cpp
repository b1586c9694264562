#include "ui/platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lanxitong {

bool InstallQtTranslations(const QLocale& locale) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return false;
  auto* translator = new QTranslator(application);
  // Tries the locale's UI languages in order, each from the most specific
  // name down ("zh_CN", then "zh").
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace lanxitong
