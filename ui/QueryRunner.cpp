#include "ui/QueryRunner.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <memory>

namespace lanxitong {

namespace {

// The events by which a user acts on a window; dropped while a query runs.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// The busy cursor over every window of the program, for one scope.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// What the worker and Run share; the worker keeps it alive until it ends.
struct QueryRunner::Shared {
  QueryCancel cancel;
  std::optional<Outcome> outcome;  // written by the worker before it posts Finish
};

QueryRunner::QueryRunner(QWidget* window) : window_(window) {}

QueryRunner::~QueryRunner() {
  if (cancel_) cancel_->Cancel();
  if (stopLoop_) stopLoop_();
  if (worker_.joinable()) worker_.join();
}

std::optional<QueryRunner::Outcome> QueryRunner::Run(const QueryJob& job,
                                                     std::u16string_view text) {
  if (running_ || worker_.joinable()) return std::nullopt;
  auto shared = std::make_shared<Shared>();
  QEventLoop loop;
  bool finished = false;
  running_ = true;
  const unsigned serial = ++serial_;
  cancel_ = &shared->cancel;
  stopLoop_ = [&loop] { loop.exit(); };
  finish_ = [&finished, &loop] {
    finished = true;
    loop.exit();
  };
  QPointer<QueryRunner> alive(this);
  {
    BusyCursor busy;
    qApp->installEventFilter(this);
    worker_ = std::thread([this, serial, shared, job, number = std::u16string(text)] {
      Outcome outcome;
      try {
        outcome.answer = job(number, shared->cancel);
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      shared->outcome = std::move(outcome);
      // The runner outlives this thread (its destructor joins it); the call
      // runs on the window's thread.
      QMetaObject::invokeMethod(
          this,
          [this, serial] {
            // A late word of an abandoned query must not end the next one.
            if (serial == serial_ && finish_) finish_();
          },
          Qt::QueuedConnection);
    });
    loop.exec();
    // When the runner was destroyed meanwhile, its destructor has cancelled
    // and joined the worker; nothing of it may be touched now.
    if (!alive) return std::nullopt;
    qApp->removeEventFilter(this);
  }
  if (!finished) shared->cancel.Cancel();
  worker_.join();
  running_ = false;
  cancel_ = nullptr;
  stopLoop_ = nullptr;
  finish_ = nullptr;
  if (!finished) return std::nullopt;
  return std::move(shared->outcome);
}

bool QueryRunner::eventFilter(QObject* watched, QEvent* event) {
  if (!running_) return false;
  const QEvent::Type type = event->type();
  if (watched == window_ && (type == QEvent::Close || type == QEvent::Hide)) {
    // Whether the window was closed (not just minimised) shows once the event
    // has been handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if ((!window_ || !window_->isVisible()) && stopLoop_) stopLoop_();
        },
        Qt::QueuedConnection);
    return false;
  }
  return IsUserInput(type) && (watched->isWidgetType() || watched->isWindowType());
}

}  // namespace lanxitong
