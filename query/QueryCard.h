#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lanxitong {

// Every failure of a card query: name resolution, connection, sending,
// reading, an HTTP status outside 2xx, a broken or oversized reply, a time-out.
class QueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the query goes. The product always uses the built-in QueryServerHost
// and port 8080; the command-line front and the tests point it elsewhere.
struct QueryEndpoint {
  std::string host;
  std::uint16_t port = 8080;
};

// Bounds that keep a blocked window short and memory bounded whatever the
// server sends.
struct QueryLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds exchangeTimeout{30'000};
  std::size_t maxLineBytes = 16384;       // status, header and chunk-size lines
  std::size_t maxHeaderBytes = 1u << 20;  // one header block
  std::size_t maxBodyBytes = 16u << 20;   // the body, after chunk decoding
};

// Asks the built-in query server for the card and answers what
// ExtractCardResult answers for its page. Throws QueryError (or std::bad_alloc)
// on any failure.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText);

// The same query against another endpoint and with other bounds.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText,
                                        const QueryEndpoint& endpoint,
                                        const QueryLimits& limits = {});

}  // namespace lanxitong
