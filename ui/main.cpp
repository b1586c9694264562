// The window program: start-up, the message loop, the end.
#include <exception>

#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/platform/Display.h"
#include "ui/platform/ErrorDisplay.h"
#include "ui/platform/GuardedApplication.h"
#include "ui/platform/ShowCentred.h"

int main(int argc, char* argv[]) {
  using namespace lanxitong;
  // The command line is not read: Qt sees the program's name only.
  static_cast<void>(argc);
  // With no display Qt would abort; say so in one line instead.
  if (!DisplayFound()) return 1;
  int programNameOnly = 1;
  // A failure that escapes an event handler is shown by the default error
  // display (an error box with an empty caption) and the loop goes on.
  GuardedApplication application(programNameOnly, argv);
  try {
    SetUpApplication();
    MainWindow window;
    ShowCentred(&window);
    // Closing the window, the last one, ends the loop.
    return application.exec();
  } catch (...) {
    // Before the loop: the last-resort box, and the program ends.
    ShowLastResortError(std::current_exception());
    return 1;
  }
}
