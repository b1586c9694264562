// The application object of the window program.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace lanxitong {

// A QApplication whose event delivery is guarded. Qt does not let an
// exception unwind through its event loop: one that escapes an event handler
// ends the program (std::terminate, after Qt's "Throwing exceptions from an
// event handler is not supported" warning), on every platform. Here a failure
// that escapes the delivery of one event is handed to `onFailure` instead,
// and the loop goes on with the next event. A last resort: an exception that
// unwinds through Qt's delivery may leak what Qt was delivering, so the
// program's own handlers catch their failures themselves.
class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  using FailureHandler = std::function<void(std::exception_ptr)>;

  // `onFailure` must not throw.
  GuardedApplication(int& argc, char** argv, FailureHandler onFailure);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  FailureHandler onFailure_;
};

}  // namespace lanxitong
