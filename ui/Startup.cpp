#include "ui/Startup.h"

#include <QString>

#include "ui/Translations.h"
#include "ui/platform/Display.h"
#include "ui/platform/StyleLoader.h"

namespace lanxitong {

void SetUpApplication() {
  SetDesktopIdentity();
  InstallTranslations(UserLanguage());
  TryApplyStyle(QStringLiteral("TabletDark"));
}

}  // namespace lanxitong
