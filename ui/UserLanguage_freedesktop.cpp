// The user's language on Linux and the BSDs: the environment, read as gettext
// reads it.
#include <QtGlobal>

#include "ui/Translations.h"

namespace lanxitong {

Language userLanguage() {
  return languageFromEnvironment(LanguageEnvironment{
      qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
      qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE")});
}

}  // namespace lanxitong
