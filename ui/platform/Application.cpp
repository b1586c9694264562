#include "ui/platform/Application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <typeinfo>

#include "ui/platform/Dialogs.h"
#include "ui/platform/Forms.h"

#if defined(__GNUG__)
#include <cxxabi.h>
#endif
#if defined(_WIN32)
#include <objbase.h>
#endif

namespace lanxitong {

TApplication* Application = nullptr;

namespace {

// The message of a failure of a known class, looking through nested failures
// for the innermost non-empty one; nullopt for a failure of no known class.
std::optional<QString> KnownMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    QString own = QString::fromUtf8(e.what());
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      std::optional<QString> inner = KnownMessage(std::current_exception());
      if (inner && !inner->isEmpty()) return inner;
    }
    return own;
  } catch (...) {
    return std::nullopt;
  }
}

QString Demangled(const char* name) {
#if defined(__GNUG__)
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && readable) {
    QString result = QString::fromUtf8(readable);
    std::free(readable);
    return result;
  }
#endif
  return QString::fromUtf8(name);
}

}  // namespace

QString ExceptionMessage(std::exception_ptr failure) {
  if (!failure) return QString();
  return KnownMessage(failure).value_or(QStringLiteral("Unknown exception"));
}

QString DefaultErrorText(std::exception_ptr failure) {
  QString text = ExceptionMessage(failure);
  if (!text.isEmpty() && text.back().unicode() > u'.') text += u'.';
  return text;
}

QString ExceptionClassName(std::exception_ptr failure) {
  if (!failure) return QStringLiteral("Unknown");
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return Demangled(typeid(e).name());
  } catch (...) {
#if defined(__GNUG__)
    if (const std::type_info* type = abi::__cxa_current_exception_type())
      return Demangled(type->name());
#endif
    return QStringLiteral("Unknown");
  }
}

QString LastResortText(std::exception_ptr failure, const QString& exeFileName) {
  return QStringLiteral("Exception %1 in module %2.\n%3")
      .arg(ExceptionClassName(failure), exeFileName, DefaultErrorText(failure));
}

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
  setWindowIcon(QIcon(QStringLiteral(":/ICON/MAINICON")));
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

void TApplication::RunCreateHandler(TForm* form) {
  if (!form->OnCreate) return;
  Application->Dispatch([form] { form->OnCreate(form); });
}

void TApplication::ReleaseStorage(void* storage) noexcept { ::operator delete(storage); }

void TApplication::FormDeleter::operator()(TForm* form) const {
  // The storage was allocated for the most derived object, which starts here.
  void* storage = dynamic_cast<void*>(form);
  form->~TForm();
  ::operator delete(storage);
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

QString TApplication::ExeName() const { return QCoreApplication::applicationFilePath(); }

void TApplication::DestroyForms() {
  while (!forms_.empty()) forms_.pop_back();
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
