#include "ui/QueryRunner.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWindow>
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

QueryRunner::QueryRunner(QWidget* window, ThreadStarter startThread)
    : window_(window), startThread_(std::move(startThread)) {
  if (!startThread_) {
    startThread_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
  }
}

QueryRunner::~QueryRunner() {
  if (cancel_) cancel_->Cancel();
  if (stopLoop_) stopLoop_();
  if (worker_.joinable()) worker_.join();
}

std::optional<QueryRunner::Outcome> QueryRunner::Run(const QueryJob& job,
                                                     std::u16string_view text) {
  if (running_ || worker_.joinable()) return std::nullopt;
  const unsigned serial = ++serial_;
  std::shared_ptr<Shared> shared;
  std::unique_ptr<QEventLoop> loop;
  try {
    loop = std::make_unique<QEventLoop>();
    shared = std::make_shared<Shared>();
    worker_ = startThread_([this, serial, shared, job, number = std::u16string(text)] {
      Outcome outcome;
      try {
        outcome.answer = job(number, shared->cancel);
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      shared->outcome = std::move(outcome);
      // The runner outlives this thread (its destructor joins it); the call
      // runs on the window's thread, in the loop below.
      QMetaObject::invokeMethod(
          this,
          [this, serial] {
            // A late word of an abandoned query must not end the next one.
            if (serial == serial_ && finish_) finish_();
          },
          Qt::QueuedConnection);
    });
  } catch (...) {
    // No worker (no thread, or no memory to hand it the query): nothing has
    // been set up yet, so nothing needs undoing, and the query ends as one
    // that failed. The worker's word cannot come, as there is no worker.
    return Outcome{std::nullopt, std::current_exception()};
  }

  bool finished = false;
  running_ = true;
  cancel_ = &shared->cancel;
  stopLoop_ = [loop = loop.get()] { loop->exit(); };
  finish_ = [&finished, loop = loop.get()] {
    finished = true;
    loop->exit();
  };
  QPointer<QueryRunner> alive(this);
  {
    BusyCursor busy;
    qApp->installEventFilter(this);
    loop->exec();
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

bool QueryRunner::ReachesQuitButton(QObject* watched, QEvent* event) const {
  QAbstractButton* const button = quitButton_;
  if (!button || !window_ || !button->isVisible() || !button->isEnabled()) return false;
  // A real click or key comes to the window first (its QWindow), which hands
  // it on to a widget: a press to the widget under the pointer, a release to
  // the widget that took the press, a key to the focused widget. Both steps
  // must let it through.
  const bool toWindow = watched == window_->window()->windowHandle();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      if (watched == button) return true;
      if (!toWindow) return false;
      if (event->type() == QEvent::MouseButtonRelease) return button->isDown();
      const QWidget* under = window_->window()->childAt(mouse->position().toPoint());
      return under && (under == button || button->isAncestorOf(under));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      const int code = key->key();
      const bool activates =
          code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter;
      return activates && (key->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier &&
             button->hasFocus() && (watched == button || toWindow);
    }
    default:
      return false;
  }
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
  if (!IsUserInput(type) || !(watched->isWidgetType() || watched->isWindowType())) return false;
  return !ReachesQuitButton(watched, event);
}

}  // namespace lanxitong
