#include "ui/QueryRunner.h"

#include <QMetaObject>
#include <system_error>
#include <utility>

namespace lanxitong {

// What the query's thread and the runner share; the thread's function holds
// it until the thread ends.
struct QueryRunner::Shared {
  QueryCancel cancel;
  QueryOutcome outcome;  // written by the thread before it ends
};

QueryRunner::QueryRunner(QObject* parent) : QObject(parent) {}

QueryRunner::~QueryRunner() {
  if (shared_) shared_->cancel.Cancel();
  waitForThread();
}

void QueryRunner::waitForThread() {
  if (!thread_) return;
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  shared_.reset();
}

void QueryRunner::start(QueryJob job, std::u16string text, QueryEndpoint server) {
  if (running_) return;
  // An abandoned query's thread still ending; its token is cancelled.
  waitForThread();
  running_ = true;
  try {
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<QThread> thread(QThread::create(
        [shared, job = std::move(job), text = std::move(text), server = std::move(server)] {
          try {
            shared->outcome.answer = job(text, server, shared->cancel);
          } catch (...) {
            shared->outcome.failure = DescribeFailure(std::current_exception());
          }
        }));
    // Queued: the thread emits it from itself, after its function returned.
    // A late word of an abandoned thread must not collect the next one.
    connect(thread.get(), &QThread::finished, this, [this, serial = ++serial_] {
      if (serial == serial_) collect();
    });
    thread->start();
    // A thread that could not be created is neither running nor finished
    // (Qt warns "QThread::start: Thread creation error" and goes on).
    if (!thread->isRunning() && !thread->isFinished()) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "cannot start the query's thread");
    }
    thread_ = thread.release();
    shared_ = std::move(shared);
  } catch (...) {
    // Nothing runs; the QThread, never started, is gone. The failure comes
    // the way an outcome comes, so the window has one path for both.
    QMetaObject::invokeMethod(
        this,
        [this, serial = ++serial_, failure = std::current_exception()] {
          if (serial != serial_ || !running_) return;  // abandoned meanwhile
          running_ = false;
          emit finished(QueryOutcome{std::nullopt, DescribeFailure(failure)});
        },
        Qt::QueuedConnection);
  }
}

void QueryRunner::abandon() {
  if (shared_) shared_->cancel.Cancel();
  running_ = false;
}

void QueryRunner::collect() {
  if (!thread_) return;
  const std::shared_ptr<Shared> shared = shared_;
  waitForThread();
  if (!running_) return;  // abandoned
  running_ = false;
  emit finished(shared->outcome);
}

}  // namespace lanxitong
