/*
 * Shows a failure in a message box, or on standard error when no widgets can be made, with the
 * wording taken from the error text functions.
 */
#include "ui/ErrorDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <cstdio>

#include "ui/ErrorText.h"
#include "ui/MessageBox.h"

namespace lanxitong {

void showError(std::exception_ptr failure) noexcept {
  try {
    // Building the texts can itself throw, so it happens inside the try: an exception leaving a
    // noexcept function would end the program.
    showBox(QMessageBox::Critical, QString(), defaultErrorText(failure),
            QCoreApplication::translate("lanxitong::MessageBox", "OK"));
  } catch (...) {
    // A failure to report a failure (out of memory) leaves nothing to report with.
  }
}

void showLastResortError(std::exception_ptr failure) {
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const QString text = lastResortText(failure, exe);
  // The cast gives null both before any application object exists and for one without widgets.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    showBox(QMessageBox::Critical,
            QCoreApplication::translate("lanxitong::ErrorDisplay", "Application Error"), text,
            QCoreApplication::translate("lanxitong::MessageBox", "OK"));
  } else {
    std::fprintf(stderr, "Application Error: %s\n", text.toUtf8().constData());
  }
}

}  // namespace lanxitong
