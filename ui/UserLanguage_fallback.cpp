// The user's language on Windows and macOS: the first of the languages the
// user has chosen for the system's texts.
#include <QLocale>
#include <QStringList>

#include "ui/Translations.h"

namespace lanxitong {

Language userLanguage() {
  const QStringList languages = QLocale::system().uiLanguages();
  return !languages.isEmpty() && isEnglishName(languages.front()) ? Language::kEnglish
                                                                  : Language::kChinese;
}

}  // namespace lanxitong
