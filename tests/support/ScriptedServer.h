// A loopback HTTP server for tests that plays scripted reply bytes, broken ones
// included, and records the exact bytes of each request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lanxitong::test {

// Bytes sent after a pause.
struct ReplyPiece {
  std::string bytes;
  std::chrono::milliseconds delay{0};  // pause before the bytes are sent
};

// What the server does with a connection once its reply has been played.
enum class ConnectionEnd {
  kClose,     // an orderly close (FIN)
  kReset,     // an abortive close (RST, by SO_LINGER 0)
  kHoldOpen,  // left open until the server is destroyed
};

// The script of one connection.
struct ScriptedReply {
  std::vector<ReplyPiece> pieces;
  ConnectionEnd end = ConnectionEnd::kClose;
  // Play the reply once the request's empty line has come (or the client has
  // stopped sending); when false, play at once. A request left unread turns an
  // orderly close into a reset, as the kernel does.
  bool waitForRequest = true;

  // The bytes in one piece.
  static ScriptedReply Bytes(std::string bytes, ConnectionEnd end = ConnectionEnd::kClose);
  // The bytes in pieces of `pieceSize`, each after `delay`.
  static ScriptedReply Trickle(std::string_view bytes, std::size_t pieceSize,
                               std::chrono::milliseconds delay,
                               ConnectionEnd end = ConnectionEnd::kClose);
  // Reads the request and never answers.
  static ScriptedReply Silent();
};

// Binds 127.0.0.1 on a free port and serves on its own thread. Connections
// are accepted one after another; the n-th plays the n-th reply of the script
// (a connection beyond the script is closed at once). Close, or the
// destructor, stops the server and closes every connection.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<ScriptedReply> replies);
  explicit ScriptedServer(ScriptedReply reply);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t Port() const;

  // The bytes of each request received so far, up to and including its empty
  // line (all that came, when the client stopped before it), one per
  // connection that was read.
  std::vector<std::string> Requests() const;

  // The connections accepted so far.
  std::size_t Connections() const;

  // Stops the server and answers the connections made to it in all: those it
  // accepted and those still waiting to be (a client that made a second
  // connection before it let go of the first has made it by then).
  std::size_t Close();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port on which nothing listens: bound, and held until the
// program ends, so that a connection to it is refused.
std::uint16_t ClosedLoopbackPort();

// Whether something accepts a connection on 127.0.0.1:`port`.
bool LoopbackPortAnswers(std::uint16_t port);

}  // namespace lanxitong::test
