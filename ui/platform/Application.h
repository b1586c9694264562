// The application object: start-up steps, ownership of the main window, the
// message loop and the default error display of the window program.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace lanxitong {

class TForm;

// The text that the error displays show for a failure: its message, or, for a
// failure that wraps others (std::nested_exception), the innermost non-empty
// message; a failure that is no std::exception has the message
// "Unknown exception". Messages are UTF-8.
QString ExceptionMessage(std::exception_ptr failure);

// The failure's message with "." appended when its last character's code is
// above that of "." (so "Disk full" gets one, "Done." and "Stop!" do not).
QString DefaultErrorText(std::exception_ptr failure);

// The name of the failure's class as the language spells it ("std::bad_alloc",
// "lanxitong::EIniFileException"); "Unknown" for a failure of no known class.
QString ExceptionClassName(std::exception_ptr failure);

// Text of the last-resort box for a failure that escaped the start-up.
QString LastResortText(std::exception_ptr failure, const QString& exeFileName);

// The last-resort box: captioned "Application Error", error icon, one OK
// button. For failures that escape the start-up before the loop runs.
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

  // The main window owns the taskbar button. Every top-level window of Qt has
  // its own entry, and the program has one window, so nothing else follows.
  bool MainFormOnTaskBar = false;

  // Caption of the boxes that take it from the application (the default error
  // display, the plain message box).
  QString Title;

  // Allocates the form, makes `ref` designate it at once, constructs it (the
  // declared layout is applied by the constructor), runs its creation handler
  // and makes it the main window when there is none yet. A failure of the
  // constructor sets `ref` back to null and propagates; a failure of the
  // creation handler goes to the default error display.
  template <class T, class... Args>
  void CreateForm(T*& ref, Args&&... args);

  // Shows the main window centred in the work area of its screen and runs the
  // message loop until the main window is closed. Returns the loop's code.
  int Run();

  // Full path of the running executable.
  QString ExeName() const;

  // The main window (the first form created), or null.
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Destroys the application's windows (after the loop, and between tests).
  void DestroyForms();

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
  struct FormDeleter {
    void operator()(TForm* form) const;
  };
  static void RunCreateHandler(TForm* form);
  static void ReleaseStorage(void* storage) noexcept;

  // Forms are built in storage allocated before their construction, so they
  // are released by FormDeleter, never by `delete` (nor by a Qt parent).
  std::vector<std::unique_ptr<TForm, FormDeleter>> forms_;
  bool comInitialized_ = false;
};

// The application object of the process; null when none exists.
extern TApplication* Application;

template <class T, class... Args>
void TApplication::CreateForm(T*& ref, Args&&... args) {
  void* storage = ::operator new(sizeof(T));
  ref = static_cast<T*>(storage);
  T* form = nullptr;
  try {
    form = ::new (storage) T(std::forward<Args>(args)...);
  } catch (...) {
    ref = nullptr;
    ReleaseStorage(storage);
    throw;
  }
  forms_.emplace_back(form);
  RunCreateHandler(form);
}

}  // namespace lanxitong
