// The window program: start-up, the message loop, the end.
#include <exception>

#include "process/LibrarySearch.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/platform/Display.h"
#include "ui/platform/GuardedApplication.h"

int main(int argc, char* argv[]) {
  using namespace lanxitong;
  // Before anything else: no library by name from the current folder or PATH.
  RestrictLibrarySearch();
  // The command line is not read: Qt sees the program's name only.
  static_cast<void>(argc);
  // With no display Qt would abort; say so in one line instead.
  if (!displayFound()) return 1;
  int programNameOnly = 1;
  // A failure that escapes an event handler is shown by the default error
  // display (an error box with an empty caption) and the loop goes on.
  GuardedApplication application(programNameOnly, argv, &showError);
  try {
    setUpApplication();
    MainWindow window;
    window.showCentred();
    // Closing the window, the last one, ends the loop.
    return application.exec();
  } catch (...) {
    // Before the loop: the last-resort box, and the program ends.
    showLastResortError(std::current_exception());
    return 1;
  }
}
