#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lanxitong {

namespace {

// Installs a translator that `load` fills, owned by the application; answers
// whether it could be loaded and installed.
template <class Load>
bool installTranslator(Load load) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return false;
  auto* translator = new QTranslator(application);
  if (!load(*translator) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

// The language part of a locale name: up to its territory, encoding or
// modifier ("en_US.UTF-8@euro" -> "en").
QStringView languagePart(QStringView name) {
  qsizetype end = 0;
  while (end < name.size() && name[end] != u'_' && name[end] != u'-' && name[end] != u'.' &&
         name[end] != u'@') {
    ++end;
  }
  return name.first(end);
}

}  // namespace

bool isEnglishName(QStringView name) { return languagePart(name) == u"en"; }

bool isSimplifiedChineseName(QStringView name) {
  const QStringView language = languagePart(name);
  if (language != u"zh") return false;
  // What follows the language: a territory or script ("_CN", "-Hans"), then
  // an encoding or modifier.
  QStringView rest = name.sliced(language.size());
  if (rest.isEmpty() || rest[0] == u'.' || rest[0] == u'@') return true;
  rest = rest.sliced(1);
  const QStringView region = languagePart(rest);
  return region.compare(u"CN", Qt::CaseInsensitive) == 0 ||
         region.compare(u"SG", Qt::CaseInsensitive) == 0 ||
         region.compare(u"Hans", Qt::CaseInsensitive) == 0;
}

Language languageFromEnvironment(const LanguageEnvironment& environment) {
  const QString& locale = !environment.lcAll.isEmpty()        ? environment.lcAll
                          : !environment.lcMessages.isEmpty() ? environment.lcMessages
                                                              : environment.lang;
  // The C locale, with or without an encoding or modifier: gettext then
  // shows the messages as written and ignores LANGUAGE.
  const QStringView localeLanguage = languagePart(locale);
  if (localeLanguage.isEmpty() || localeLanguage == u"C" || localeLanguage == u"POSIX") {
    return Language::kChinese;
  }
  // The first entry of LANGUAGE that has a translation, as gettext takes
  // it: English, or Chinese of the simplified script, in which the texts are
  // written; the other entries (empty ones too) are skipped. Where none has
  // one, the locale's language.
  for (QStringView entry : QStringView(environment.language).split(u':')) {
    if (isEnglishName(entry)) return Language::kEnglish;
    if (isSimplifiedChineseName(entry)) return Language::kChinese;
  }
  return isEnglishName(locale) ? Language::kEnglish : Language::kChinese;
}

void installTranslations(Language language, const QLocale& qtLocale) {
  // The window's catalogue for the language's locale: lanxitong_en.qm for
  // English. Chinese has none, its texts being the sources.
  installTranslator([language](QTranslator& translator) {
    const QLocale locale =
        language == Language::kEnglish
            ? QLocale(QLocale::English)
            : QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return translator.load(locale, QStringLiteral("lanxitong"), QStringLiteral("_"),
                           QStringLiteral(":/i18n"));
  });
  if (language == Language::kChinese) installQtTranslations(qtLocale);
}

bool installQtTranslations(const QLocale& locale) {
  // Tries the locale's UI languages in order, each from the most specific
  // name down ("zh_CN", then "zh").
  return installTranslator([&locale](QTranslator& translator) {
    return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  });
}

}  // namespace lanxitong
