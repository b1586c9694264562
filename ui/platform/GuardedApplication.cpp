#include "ui/platform/GuardedApplication.h"

#include <exception>

#include "ui/platform/ErrorDisplay.h"

namespace lanxitong {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowError(std::current_exception());
    return false;
  }
}

}  // namespace lanxitong
