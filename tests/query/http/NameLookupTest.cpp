// The name lookup bounded by the exchange's deadline and its cancel token,
// with a lookup seam that never answers until the test lets it (a resolver
// that swallows every query), and the exchange on top of it.
#include "query/http/NameLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "query/http/HttpRequest.h"
#include "query/http/HttpTransport.h"
#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A resolver that answers nothing until Release(), then `answer`. Shared with
// the lookup's thread, which may outlive the test's wait.
struct HangingResolver {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
  std::string answer = "127.0.0.1";

  void Release() {
    std::lock_guard lock(mutex);
    open = true;
    released.notify_all();
  }
};

NameLookup Hanging(const std::shared_ptr<HangingResolver>& resolver) {
  return [resolver](const std::string&) {
    ++resolver->calls;
    std::unique_lock lock(resolver->mutex);
    resolver->released.wait(lock, [&] { return resolver->open; });
    resolver->returned = true;
    return resolver->answer;
  };
}

HttpFailure KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const HttpError& error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no HttpError";
  return HttpFailure::kReply;
}

// Waits until the abandoned lookup's thread has written its answer into the
// state it owns and ended: its copy of the resolver goes with it, after the
// write, so the test's reference is the last. Under AddressSanitizer a write
// into freed memory fails here.
void LetTheAbandonedLookupEnd(const std::shared_ptr<HangingResolver>& resolver) {
  resolver->Release();
  for (int i = 0; i < 5000 && resolver.use_count() > 1; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(resolver->returned);
  EXPECT_EQ(resolver.use_count(), 1);
}

TEST(NameLookup, DeadlineEndsTheWaitForAResolverThatNeverAnswers) {
  auto resolver = std::make_shared<HangingResolver>();
  const auto start = Clock::now();
  EXPECT_EQ(
      KindOf([&] { LookUpWithin(Hanging(resolver), "query.example", start + 200ms, nullptr); }),
      HttpFailure::kTimeout);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(resolver->calls, 1);
  LetTheAbandonedLookupEnd(resolver);
}

TEST(NameLookup, CancelEndsTheWaitFromAnotherThread) {
  auto resolver = std::make_shared<HangingResolver>();
  HttpCancel cancel;
  std::thread canceller([&] {
    while (resolver->calls == 0) std::this_thread::sleep_for(1ms);
    cancel.Cancel();
  });
  EXPECT_EQ(KindOf([&] {
              LookUpWithin(Hanging(resolver), "query.example", Clock::time_point::max(), &cancel);
            }),
            HttpFailure::kCancelled);
  canceller.join();
  // The token is free again for the connection that would follow.
  EXPECT_TRUE(cancel.Cancelled());
  LetTheAbandonedLookupEnd(resolver);
}

TEST(NameLookup, TokenCancelledBeforehandStartsNoLookup) {
  auto resolver = std::make_shared<HangingResolver>();
  HttpCancel cancel;
  cancel.Cancel();
  EXPECT_EQ(KindOf([&] {
              LookUpWithin(Hanging(resolver), "query.example", Clock::time_point::max(), &cancel);
            }),
            HttpFailure::kCancelled);
  EXPECT_EQ(resolver->calls, 0);
}

TEST(NameLookup, AnswersAndFailuresOfTheLookup) {
  const auto deadline = Clock::now() + 10s;
  EXPECT_EQ(LookUpWithin([](const std::string&) { return std::string("127.0.0.9"); },
                         "query.example", deadline, nullptr),
            "127.0.0.9");
  EXPECT_EQ(KindOf([&] {
              LookUpWithin(
                  [](const std::string&) -> std::string {
                    throw HttpError(HttpFailure::kResolve, "no such name");
                  },
                  "query.example", deadline, nullptr);
            }),
            HttpFailure::kResolve);
  // A dotted address needs no lookup.
  EXPECT_EQ(LookUpWithin([](const std::string&) -> std::string { throw std::logic_error("asked"); },
                         "127.0.0.1", deadline, nullptr),
            "127.0.0.1");
}

// The whole exchange: the lookup spends the exchange's time, and its answer is
// where the exchange connects.
TEST(NameLookup, ExchangeWithAResolverThatNeverAnswersMeetsItsDeadline) {
  auto resolver = std::make_shared<HangingResolver>();
  HttpLimits limits;
  limits.exchangeTimeout = 300ms;
  const HttpEndpoint endpoint{"query.example", 8080};
  const auto start = Clock::now();
  EXPECT_EQ(KindOf([&] {
              ExchangeHttp(endpoint, BuildGetRequest("/", endpoint), limits, nullptr,
                           Hanging(resolver));
            }),
            HttpFailure::kTimeout);
  EXPECT_LT(Clock::now() - start, 10s);
  LetTheAbandonedLookupEnd(resolver);
}

TEST(NameLookup, ExchangeConnectsToTheAddressLookedUp) {
  test::ScriptedServer server(
      test::ScriptedReply::Bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const HttpEndpoint endpoint{"query.example", server.Port()};
  const HttpReply reply = ExchangeHttp(endpoint, BuildGetRequest("/", endpoint), HttpLimits{},
                                       nullptr, [](const std::string& host) {
                                         EXPECT_EQ(host, "query.example");
                                         return std::string("127.0.0.1");
                                       });
  EXPECT_EQ(reply.body, "ok");
}

// Names under "invalid" fail at once, as RFC 6761 asks, without a question
// to the system's resolver (the tests' unresolvable names are such names, so
// no test sends a lookup off the machine). Names that merely contain the word
// are not among them; they are not looked up here.
TEST(NameLookup, ReservedInvalidNamesFailWithoutALookup) {
  for (const char* host : {"lanxitong-test.invalid", "a.b.INVALID", "x.Invalid.", "invalid"}) {
    try {
      SystemNameLookup(host);
      ADD_FAILURE() << host << " was answered";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.Kind(), HttpFailure::kResolve) << host;
      EXPECT_NE(std::string(error.what()).find(host), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace lanxitong
