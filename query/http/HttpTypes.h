// The vocabulary of the HTTP exchange: where a request goes, the bounds that
// keep it short and small, and the one error every failure raises.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lanxitong {

// Every failure of an exchange: name resolution, connection, sending,
// reading, an HTTP status outside 2xx, a broken or oversized reply, a time-out.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server of one exchange.
struct HttpEndpoint {
  std::string host;
  std::uint16_t port = 8080;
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

}  // namespace lanxitong
