#include "ui/platform/Application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <cstdio>

#include "ui/platform/Dialogs.h"
#include "ui/platform/ErrorText.h"

#if defined(_WIN32)
#include <objbase.h>
#endif

namespace lanxitong {

TApplication* Application = nullptr;

void ShowLastResortError(std::exception_ptr failure) {
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const QString text = LastResortText(failure, exe);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ShowBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, QStringLiteral("OK"));
  } else {
    std::fprintf(stderr, "Application Error: %s\n", text.toUtf8().constData());
  }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Application = this;
  // The main window alone ends the loop (TForm::closeEvent); a message box
  // closed before the window is shown must not end it.
  setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
  DestroyForms();
#if defined(_WIN32)
  if (comInitialized_) CoUninitialize();
#endif
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
#if defined(_WIN32)
  if (!comInitialized_) {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialized_ = SUCCEEDED(result);
  }
#endif
}

void TApplication::RunCreateHandler(TForm& form) noexcept {
  if (!form.OnCreate) return;
  Dispatch([&form] { form.OnCreate(&form); });
}

namespace {

void CentreInWorkArea(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->frameSize(),
                                   screen->availableGeometry())
                   .topLeft());
}

}  // namespace

int TApplication::Run() {
  if (TForm* form = MainForm()) {
    CentreInWorkArea(form);
    form->show();
    // The frame is known once the window is shown: centre the whole of it.
    CentreInWorkArea(form);
    form->activateWindow();
  }
  const int code = exec();
  DestroyForms();
  return code;
}

void TApplication::Terminate() { quit(); }

void TApplication::ShowException(std::exception_ptr failure) noexcept {
  try {
    ShowBox(QMessageBox::Critical, Title, DefaultErrorText(failure), QStringLiteral("OK"));
  } catch (...) {
    // A failure to report a failure (out of memory) leaves nothing to report with.
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

}  // namespace lanxitong
