/*
 * Turns a captured exception into text and shows it in a box that blocks until it is closed.
 */
#include "ui/platform/ErrorDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <cstdio>

#include "ui/platform/ErrorText.h"
#include "ui/platform/MessageBox.h"

namespace lanxitong {

void ShowError(std::exception_ptr failure) noexcept {
  // Composing the text or the box can itself throw, which would end the program if it left a
  // noexcept function.
  try {
    ShowBox(QMessageBox::Critical, QString(), DefaultErrorText(failure), QStringLiteral("OK"));
  } catch (...) {
    // A failure to report a failure (out of memory) leaves nothing to report with.
  }
}

void ShowLastResortError(std::exception_ptr failure) {
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const QString text = LastResortText(failure, exe);
  // The cast gives null both without an application object and with one that is not a
  // QApplication; widgets cannot be used in either case.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ShowBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, QStringLiteral("OK"));
  } else {
    std::fprintf(stderr, "Application Error: %s\n", text.toUtf8().constData());
  }
}

}  // namespace lanxitong
