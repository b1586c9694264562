#include "ui/platform/GuardedApplication.h"

#include <utility>

namespace lanxitong {

GuardedApplication::GuardedApplication(int& argc, char** argv, FailureHandler onFailure)
    : QApplication(argc, argv), onFailure_(std::move(onFailure)) {}

// Qt passes each event through here, so one try block covers delivery to every receiver; a failure
// ends as false, like an unhandled event.
bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    onFailure_(std::current_exception());
    return false;
  }
}

}  // namespace lanxitong
