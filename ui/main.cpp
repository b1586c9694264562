// The window program: start-up, the message loop, the end.
#include <exception>

#include "ui/Unit1.h"
#include "ui/platform/Application.h"
#include "ui/platform/Display.h"
#include "ui/platform/StyleManager.h"
#include "ui/platform/Translations.h"

int main(int argc, char* argv[]) {
  using namespace lanxitong;
  // The command line is not read: Qt sees the program's name only.
  static_cast<void>(argc);
  // With no display Qt would abort; say so in one line instead.
  if (!DisplayFound()) return 1;
  int programNameOnly = 1;
  TApplication application(programNameOnly, argv);
  SetDesktopIdentity();
  // Qt's own texts (the edit menus) in the user's language, where Qt has them.
  InstallQtTranslations();
  try {
    Application->Initialize();
    TStyleManager::TrySetStyle(QStringLiteral("TabletDark"), true);
    Application->Title = QString();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    ShowLastResortError(std::current_exception());
    return 1;
  }
  return 0;
}
