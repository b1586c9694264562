// The window's language. Its texts are written in Chinese; they are shown in
// English when the user's language is English, and in Chinese for every other
// language and where none is set. Qt's own texts (the standard edit menus, the
// buttons of Qt's dialogs) follow the user's locale where Qt has a
// translation for it.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

namespace lanxitong {

enum class Language { kChinese, kEnglish };

// The variables by which a program on a POSIX system learns the language of
// its messages. An empty value counts as unset, as it does for the C library.
struct LanguageEnvironment {
  QString lcAll;       // LC_ALL
  QString lcMessages;  // LC_MESSAGES
  QString lang;        // LANG
  QString language;    // LANGUAGE: a colon-separated priority list
};

// Whether a language or locale name names English: its language part, before
// any '_', '-', '.' or '@', is "en" ("en", "en_GB.UTF-8", "en-US", "en@quot").
bool isEnglishName(QStringView name);

// Whether a language or locale name names Chinese in the simplified script,
// the language the window's texts are written in: "zh", "zh_CN", "zh_SG",
// "zh-Hans", with any encoding or modifier; not "zh_TW", "zh_HK", "zh-Hant".
bool isSimplifiedChineseName(QStringView name);

// The language of the window's texts as gettext would choose its messages:
// the locale is LC_ALL, else LC_MESSAGES, else LANG; where that is unset or
// the C locale ("C", "POSIX", "C.UTF-8"), the texts stay in their own
// language and LANGUAGE is not looked at; otherwise the first entry of
// LANGUAGE that has a translation (English, or simplified Chinese, the texts'
// own language) decides, else the locale: English when it is English, the
// texts as written for any other. Used on Unix, where QLocale::system() maps
// the C locale to English.
Language languageFromEnvironment(const LanguageEnvironment& environment);

// The user's language on this system: the process's environment on Unix
// (languageFromEnvironment); the first of the system's UI languages on
// Windows and macOS.
Language userLanguage();

// Installs in the application the program's own translation for `language`
// (none for Chinese, whose texts are the sources; :/i18n/lanxitong_en.qm for
// English) and, for Chinese, Qt's translation for `qtLocale`. English needs
// none of Qt's: Qt's texts are English. The translators are children of the
// application. Throws nothing; a missing translation leaves texts as written.
void installTranslations(Language language, const QLocale& qtLocale = QLocale::system());

// Loads Qt's translation for `locale` (qtbase_<language>.qm from Qt's
// translations folder; Debian's qt6-translations-l10n) and installs it in
// the application, which owns it. Answers whether one was found; without one
// Qt's texts stay in English.
bool installQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace lanxitong
