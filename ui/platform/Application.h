// The application object: start-up steps, the message loop, and the error
// displays of the window program (the default one for failures inside the
// loop, the last-resort one for failures that escape the start-up).
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

#include "ui/platform/FormOwner.h"

namespace lanxitong {

// The last-resort box: captioned "Application Error", error icon, one OK
// button, LastResortText as text. For failures that escape the start-up
// before the loop runs; on standard error when there is no GUI application.
void ShowLastResortError(std::exception_ptr failure);

class TApplication : public QApplication {
  Q_OBJECT
 public:
  // Takes the program name from argv[0] and nothing else: the program reads no
  // command line (Qt's own options included).
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Prepares the UI thread: initialises COM as a single-threaded apartment on
  // Windows; nothing elsewhere.
  void Initialize();

  // Caption of the boxes that take it from the application (the default error
  // display, the plain message box).
  QString Title;

  // Creates a form as TFormOwner::Create does (`ref` designates it before its
  // constructor runs and is null again if construction fails, the failure
  // propagating), then runs its creation handler, whose failure goes to the
  // default error display. The first form created is the main window.
  template <class T, class... Args>
  void CreateForm(T*& ref, Args&&... args) {
    T& form = forms_.Create(ref, std::forward<Args>(args)...);
    RunCreateHandler(form);
  }

  // Shows the main window centred in the work area of its screen and runs the
  // message loop until the main window is closed. Returns the loop's code.
  int Run();

  // The main window (the first form created), or null.
  TForm* MainForm() const { return forms_.First(); }

  // Destroys the application's windows (after the loop, and between tests).
  void DestroyForms() { forms_.DestroyAll(); }

  // Ends the message loop.
  void Terminate();

  // The default error display: a modal box with the error icon, one OK button,
  // `Title` as caption and DefaultErrorText as text.
  void ShowException(std::exception_ptr failure) noexcept;

  // Runs one handler of an event; what escapes it goes to the default error
  // display, so that no failure unwinds through the toolkit.
  template <class F>
  void Dispatch(F&& handler) noexcept {
    try {
      std::forward<F>(handler)();
    } catch (...) {
      ShowException(std::current_exception());
    }
  }

  // Delivers every event; a failure that escapes its delivery is shown by the
  // default error display and the loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void RunCreateHandler(TForm& form) noexcept;

  TFormOwner forms_;
  bool comInitialized_ = false;
};

// The application object of the process; null when none exists.
extern TApplication* Application;

}  // namespace lanxitong
