// The stand-in query server: HTTP/1.1 on a loopback address, one request per
// connection, every reply written whole in one write.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/Site.h"

namespace lanxitong::standin {

// A listen address that is malformed or not a loopback address.
class ListenAddressError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "ADDR:PORT" with ADDR an IPv4 address in 127.0.0.0/8, or "[::1]:PORT".
// Port 0 asks the system for a free port. Throws ListenAddressError for
// anything else: this server never listens beyond the machine itself.
asio::ip::tcp::endpoint ParseListenAddress(std::string_view text);

// "127.0.0.1:8080" or "[::1]:8080".
std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint);

// Why the server could not listen at `at` (`error`, from opening, binding or
// listening), for the user: the address, and for one in use what may hold it.
std::string ListenFailureText(const asio::ip::tcp::endpoint& at, const std::error_code& error);

struct ServerSettings {
  // Time a client has to send the head of its request, counted from the
  // connection; a client that sends nothing, or trickles, is dropped.
  std::chrono::milliseconds requestTimeout{5'000};
  // Time a client has to take the whole reply.
  std::chrono::milliseconds writeTimeout{60'000};
  // Stop after this long without a connection; none by default.
  std::optional<std::chrono::milliseconds> idleExit;
  // Connections beyond this many at once are closed at once.
  std::size_t maxConnections = 256;
  // Called once when the server stops, by Stop() or by the idle exit.
  std::function<void()> onStop;
};

class StandinServer {
 public:
  // Binds and listens at once (throws std::system_error when that fails, and
  // ListenAddressError for a non-loopback endpoint); serves on `io`.
  StandinServer(asio::io_context& io, const asio::ip::tcp::endpoint& at,
                std::shared_ptr<const Site> site, ServerSettings settings = {});
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Where it listens; the real port when port 0 was asked for.
  asio::ip::tcp::endpoint LocalEndpoint() const;

  // Stops accepting and closes every open connection; once their handlers
  // have run, io_context::run returns. Call on the io_context's thread.
  void Stop();

 private:
  class Impl;
  class Connection;
  std::shared_ptr<Impl> impl_;
};

}  // namespace lanxitong::standin
