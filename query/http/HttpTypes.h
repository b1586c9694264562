// The vocabulary of the HTTP exchange: where a request goes, the bounds that
// keep it short and small, the one error every failure raises, and the token
// that abandons an exchange from another thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace lanxitong {

// What kind of failure ended an exchange. Front ends tell the user the kind;
// the error's what() keeps the detailed reason.
enum class HttpFailure {
  kResolve,    // the server's name gave no address (or is no valid name)
  kConnect,    // no connection, or the connection broke while sending
  kTimeout,    // the connection or the whole exchange ran past its bound
  kStatus,     // the server answered with a status outside 2xx
  kReply,      // the reply is broken, cut short or over a bound
  kCancelled,  // abandoned through an HttpCancel
};

// Every failure of an exchange: name resolution, connection, sending,
// reading, an HTTP status outside 2xx, a broken or oversized reply, a time-out.
class HttpError : public std::runtime_error {
 public:
  // A failure of the reply (kReply).
  explicit HttpError(const std::string& what) : HttpError(HttpFailure::kReply, what) {}
  // `status` is the HTTP status code for kStatus, 0 otherwise.
  HttpError(HttpFailure kind, const std::string& what, int status = 0)
      : std::runtime_error(what), kind_(kind), status_(status) {}

  HttpFailure Kind() const noexcept { return kind_; }
  // The status code the server answered with (kStatus); 0 for other kinds.
  int Status() const noexcept { return status_; }

 private:
  HttpFailure kind_;
  int status_;
};

// The server of one exchange.
struct HttpEndpoint {
  std::string host;
  std::uint16_t port = 0;
};

// Bounds that keep an exchange short and its memory bounded whatever the
// server sends.
struct HttpLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds exchangeTimeout{30'000};
  std::size_t maxLineBytes = 16384;       // status, header and chunk-size lines
  std::size_t maxHeaderBytes = 1u << 20;  // one header block
  std::size_t maxBodyBytes = 16u << 20;   // the body, after chunk decoding
};

// Abandons exchanges from another thread. Once Cancel() has been called, the
// exchange that uses this token (running or started later) stops waiting on
// its socket or its name lookup and throws HttpError(kCancelled) soon after.
// Thread-safe; never reset.
class HttpCancel {
 public:
  void Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (stop_) stop_();
  }
  bool Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  // For the transport: `stop` (thread-safe, no throw) wakes the exchange's
  // wait; it is called by Cancel() until Detach(). Answers false, registering
  // nothing, when the token is cancelled already.
  bool Attach(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return false;
    stop_ = std::move(stop);
    return true;
  }
  void Detach() {
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> stop_;
};

}  // namespace lanxitong
