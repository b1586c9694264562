#include "query/http/HttpTransport.h"

#include "query/http/NameLookup.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <asio.hpp>

namespace lanxitong {
namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// The bytes asked of the socket at a time.
constexpr std::size_t kReadPiece = 64 * 1024;

// One connection with its own io_context; everything runs on the calling thread.
// A cancel token, when given, stops the io_context from another thread.
class Connection {
 public:
  explicit Connection(HttpCancel* cancel) : cancel_(cancel) {
    if (cancel_ && !cancel_->Attach([this] { io_.stop(); })) {
      cancel_ = nullptr;
      Abandoned();
    }
  }
  ~Connection() {
    if (cancel_) cancel_->Detach();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs the pending operation until its handler has set `done`. When
  // `deadline` comes first, the socket is closed, which cancels the operation,
  // its handler is let run, and the answer is false. A cancelled token closes
  // the socket and throws HttpError(kCancelled).
  bool RunUntil(const bool& done, Clock::time_point deadline) {
    io_.restart();
    // Checked after the restart: a Cancel() before it is seen here, one after
    // it stops the run below.
    if (cancel_ && cancel_->Cancelled()) Abandon();
    while (!done) {
      if (io_.run_one_until(deadline) == 0 && !done) {
        if (cancel_ && cancel_->Cancelled()) Abandon();
        Abort();
        return false;
      }
    }
    return true;
  }

  void Abort() {
    asio::error_code ignored;
    socket_.close(ignored);
    io_.restart();
    io_.run();
  }

  asio::io_context& Io() { return io_; }
  tcp::socket& Socket() { return socket_; }

 private:
  [[noreturn]] static void Abandoned() {
    throw HttpError(HttpFailure::kCancelled, "the query was abandoned");
  }
  // Closes the socket without running the handlers again (the token may stop
  // any run); they are destroyed with the io_context, never called.
  [[noreturn]] void Abandon() {
    asio::error_code ignored;
    socket_.close(ignored);
    Abandoned();
  }

  HttpCancel* cancel_;
  asio::io_context io_{1};
  tcp::socket socket_{io_};
};

// now + bound, saturated so that a huge bound cannot overflow the clock.
Clock::time_point After(Clock::time_point now, std::chrono::milliseconds bound) {
  if (bound.count() <= 0) {
    return now;
  }
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  return bound >= room ? Clock::time_point::max() : now + bound;
}

std::string Describe(const tcp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

HttpReply ExchangeHttp(const HttpEndpoint& endpoint, std::string_view request,
                       const HttpLimits& limits, HttpCancel* cancel, const NameLookup& lookup) {
  const Clock::time_point deadline = After(Clock::now(), limits.exchangeTimeout);
  // The lookup comes first and spends the exchange's time like the rest; the
  // token abandons it too.
  const std::string address =
      LookUpWithin(lookup ? lookup : NameLookup(SystemNameLookup), endpoint.host, deadline, cancel);
  Connection connection(cancel);
  asio::error_code unreadable;
  const tcp::endpoint target(asio::ip::make_address_v4(address, unreadable), endpoint.port);
  if (unreadable) {
    throw HttpError(HttpFailure::kResolve, "the query server's name \"" + endpoint.host +
                                               "\" gave no IPv4 address: " + address);
  }

  bool done = false;
  asio::error_code result;
  auto onDone = [&](const asio::error_code& error, std::size_t = 0) {
    result = error;
    done = true;
  };

  connection.Socket().async_connect(target, onDone);
  if (!connection.RunUntil(done, std::min(After(Clock::now(), limits.connectTimeout), deadline))) {
    throw HttpError(HttpFailure::kTimeout, "connecting to " + Describe(target) + " timed out");
  }
  if (result) {
    throw HttpError(HttpFailure::kConnect,
                    "cannot connect to " + Describe(target) + ": " + result.message());
  }

  done = false;
  asio::async_write(connection.Socket(), asio::buffer(request.data(), request.size()), onDone);
  if (!connection.RunUntil(done, deadline)) {
    throw HttpError(HttpFailure::kTimeout, "the query timed out while sending the request");
  }
  if (result) {
    throw HttpError(HttpFailure::kConnect, "sending the request failed: " + result.message());
  }

  ReplyReader reader(limits);
  std::vector<char> buffer(kReadPiece);
  std::size_t received = 0;
  while (!reader.Complete()) {
    done = false;
    connection.Socket().async_read_some(asio::buffer(buffer),
                                        [&](const asio::error_code& error, std::size_t n) {
                                          result = error;
                                          received = n;
                                          done = true;
                                        });
    if (!connection.RunUntil(done, deadline)) {
      throw HttpError(HttpFailure::kTimeout, "the query timed out while reading the reply");
    }
    if (received > 0) {
      reader.Feed(std::string_view(buffer.data(), received));
    }
    if (result) {
      // Closed, reset or aborted: whether that ends the reply well is the
      // reader's call.
      reader.End();
    }
  }
  asio::error_code ignored;
  connection.Socket().close(ignored);
  return reader.TakeReply();
}

}  // namespace lanxitong
