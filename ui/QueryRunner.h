// The card query on a thread of its own, so that the window's thread goes on
// handling events; the outcome comes back as a signal on the window's thread.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "query/QueryCard.h"

namespace lanxitong {

// The answer of a card query: no result, or a result text (maybe empty).
using QueryAnswer = std::optional<std::u16string>;

// The card query as the window calls it: the card-number text, the server to
// ask, and a token that abandons it.
using QueryJob =
    std::function<QueryAnswer(std::u16string_view, const QueryEndpoint&, QueryCancel&)>;

// How a query ended: the job's answer, or the failure that it threw (also when
// no thread could be started for it).
struct QueryOutcome {
  QueryAnswer answer;
  std::optional<QueryFailure> failure;
};

// Runs one query at a time on a QThread of its own. A QThread rather than
// QtConcurrent::run: QThreadPool cannot tell that a thread failed to start
// (its task then never runs and the future never finishes, which would leave
// the window busy for good), while QThread::isRunning() can.
class QueryRunner : public QObject {
  Q_OBJECT
 public:
  explicit QueryRunner(QObject* parent = nullptr);
  // Cancels a query still running and waits for its thread. The token ends
  // every stage of QueryCard at once, the name lookup included, so this does
  // not wait for the network.
  ~QueryRunner() override;
  QueryRunner(const QueryRunner&) = delete;
  QueryRunner& operator=(const QueryRunner&) = delete;

  // Runs job(text, server, token) on a new thread and returns at once; finished()
  // follows on this object's thread once the job has returned or thrown. When
  // no thread can be started (a limit on threads, no memory), finished()
  // follows all the same, queued, with that failure. Ignored while a query
  // runs.
  void start(QueryJob job, std::u16string text, QueryEndpoint server);

  // Cancels the running query through its token; no finished() comes for it.
  void abandon();

  // True from start() until finished() has been emitted or the query was
  // abandoned.
  bool isRunning() const { return running_; }

 signals:
  void finished(const lanxitong::QueryOutcome& outcome);

 private:
  struct Shared;
  // The thread has ended: destroys it and tells its outcome unless abandoned.
  void collect();
  // Waits for an abandoned query's thread (cancelled, so it ends at once).
  void waitForThread();

  bool running_ = false;
  unsigned serial_ = 0;  // counts the threads started
  QThread* thread_ = nullptr;
  std::shared_ptr<Shared> shared_;
};

}  // namespace lanxitong
