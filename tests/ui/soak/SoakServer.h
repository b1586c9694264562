// The query server of a soak run: each query meets the outcome last drawn,
// on a scripted loopback server of its own, and is held until the soak
// releases it, so that a query ends after a given number of user actions
// rather than after a time.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "query/QueryCard.h"
#include "tests/ui/soak/Actions.h"

namespace lanxitong::test {
class ScriptedServer;
}

namespace lanxitong::soak {

class SoakServer {
 public:
  SoakServer();
  ~SoakServer();
  SoakServer(const SoakServer&) = delete;
  SoakServer& operator=(const SoakServer&) = delete;

  // The outcome of the queries from now on, and how many soak actions each
  // is held for before its reply is released.
  void SetNext(Outcome outcome, int hold);

  // The window's card query: waits until released (or cancelled), then asks
  // its own loopback server. Runs on the window's worker thread.
  std::optional<std::u16string> Query(std::u16string_view text, QueryCancel& cancel);

  // Where the current query stands, as the soak sees it.
  enum class Stage { kNone, kEntered, kReleased };
  Stage CurrentStage() const;
  // Actions left before the current query is released.
  int HoldLeft() const;
  // Counts one action against the current query's hold; releases it when
  // none is left. A silent server is then destroyed, which drops its
  // connection.
  void CountAction();
  // Forgets a query that has ended (the soak saw the window's outcome).
  void Forget();

  // Whether a worker is inside Query().
  bool Inside() const;
  // Waits up to `seconds` for a query to enter Query(); false when none did.
  bool WaitEntered(double seconds);
  // Waits up to `seconds` for the current query to leave Query().
  bool WaitExited(double seconds);

  // Queries that ran at the same time as another (must stay 0), in all.
  int Overlaps() const { return overlaps_.load(); }
  long Queries() const { return queries_.load(); }
  // The outcomes met, by kind.
  long Met(Outcome outcome) const { return met_[static_cast<int>(outcome)].load(); }

  // The texts a result page of each kind shows.
  static std::string ResultReply(std::string_view number);
  static std::string HugeReply();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Outcome next_ = Outcome::kResult;
  int nextHold_ = 0;
  // The current query.
  Stage stage_ = Stage::kNone;
  bool inside_ = false;  // a worker is inside Query()
  int holdLeft_ = 0;
  bool released_ = false;
  bool cancelled_ = false;                        // the query's token was cancelled while held
  std::unique_ptr<test::ScriptedServer> silent_;  // the server of a silent query

  std::atomic<int> inFlight_{0};
  std::atomic<int> overlaps_{0};
  std::atomic<long> queries_{0};
  std::atomic<long> met_[static_cast<int>(Outcome::kCount)]{};
};

}  // namespace lanxitong::soak
