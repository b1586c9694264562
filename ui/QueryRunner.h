// The card query run off the window's thread while the window stays alive.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "query/QueryCard.h"

namespace lanxitong {

// The answer of a card query: no result, or a result text (maybe empty).
using QueryAnswer = std::optional<std::u16string>;

// The card query as the window calls it: the card-number text, and a token
// that the window cancels when it is closed during the query.
using QueryJob = std::function<QueryAnswer(std::u16string_view, QueryCancel&)>;

// A QueryJob that can also be made from a function of the text alone, which
// then cannot be abandoned: closing the window waits for it to return.
class QuerySeam : public QueryJob {
 public:
  using QueryJob::QueryJob;
  QuerySeam() = default;
  template <class F>
  requires(std::is_invocable_r_v<QueryAnswer, F&, std::u16string_view> &&
           !std::is_invocable_v<F&, std::u16string_view, QueryCancel&>)
      QuerySeam(F textOnly)  // NOLINT: converts like std::function does
      : QueryJob([f = std::move(textOnly)](std::u16string_view text, QueryCancel&) mutable {
          return f(text);
        }) {}
};

// Starts a thread that runs `body` and hands it over; throws what std::thread
// throws when no thread can be started (std::system_error when a process or
// group limit on threads is reached or there is no memory for a stack).
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Runs one query on a worker thread while the calling (window) thread goes on
// handling its events in a local loop: the window repaints and can be moved
// and minimised. Meanwhile the user's input to every window of the program
// (keys, mouse buttons, wheel, context menus) is dropped, not queued, and the
// cursor shows that the program is busy; the one exception is the quit
// button (SetQuitButton). The worker never touches a widget.
class QueryRunner : public QObject {
  Q_OBJECT
 public:
  // `window` is the window whose closing abandons the query. `startThread`
  // starts the worker; by default a std::thread.
  explicit QueryRunner(QWidget* window, ThreadStarter startThread = {});
  // Abandons a query still running and joins its thread.
  ~QueryRunner() override;
  QueryRunner(const QueryRunner&) = delete;
  QueryRunner& operator=(const QueryRunner&) = delete;

  // The button whose command closes `window`: while a query runs it alone
  // takes input, a click with the left mouse button and Space, Enter or
  // Return while it has the focus, so that it ends the program as closing
  // the window does (which abandons the query). Null: none.
  void SetQuitButton(QAbstractButton* button) { quitButton_ = button; }

  struct Outcome {
    QueryAnswer answer;          // when the job returned
    std::exception_ptr failure;  // when the job threw, or no thread could be started
  };

  // Calls job(text, token) on a new thread and returns once it has ended.
  // When no thread can be started, answers at once with that failure as the
  // outcome, having changed nothing. Answers nullopt when the query was
  // abandoned instead: the window was closed, the application's loop was
  // told to quit, or the runner is being destroyed. The caller must then
  // touch nothing: the window may be gone.
  std::optional<Outcome> Run(const QueryJob& job, std::u16string_view text);

  // True while Run is on the stack.
  bool Running() const { return running_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Shared;

  // Whether `event` on `watched` is input to the quit button that may pass.
  bool ReachesQuitButton(QObject* watched, QEvent* event) const;

  QPointer<QWidget> window_;
  QPointer<QAbstractButton> quitButton_;
  ThreadStarter startThread_;
  bool running_ = false;
  unsigned serial_ = 0;             // counts the queries run
  QueryCancel* cancel_ = nullptr;   // the running query's token
  std::function<void()> stopLoop_;  // quits the running query's local loop
  std::function<void()> finish_;    // ends it with the worker's outcome
  std::thread worker_;
};

}  // namespace lanxitong
