// Qt's own texts (the standard edit menus, the buttons of Qt's dialogs) in
// the user's language.
#pragma once

#include <QLocale>

namespace lanxitong {

// Loads Qt's translation for `locale` (qtbase_<language>.qm from Qt's
// translations folder; Debian's qt6-translations-l10n) and installs it in
// the application, which owns it. Answers whether one was found; without one
// Qt's texts stay in English. The program's own texts are not translated.
bool InstallQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace lanxitong
