#include "ui/Startup.h"

#include <QString>

#include "ui/platform/Display.h"
#include "ui/platform/StyleLoader.h"
#include "ui/platform/Translations.h"

namespace lanxitong {

void SetUpApplication() {
  SetDesktopIdentity();
  InstallQtTranslations();
  TryApplyStyle(QStringLiteral("TabletDark"));
}

}  // namespace lanxitong
