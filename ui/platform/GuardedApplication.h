// The application object of the window program.
#pragma once

#include <QApplication>

namespace lanxitong {

// A QApplication whose event delivery is guarded: a failure that escapes the
// delivery of one event (Qt does not let exceptions unwind through its loop)
// is shown by the default error display (ShowError), and the loop goes on
// with the next event.
class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lanxitong
