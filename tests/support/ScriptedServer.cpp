#include "tests/support/ScriptedServer.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>

namespace lanxitong::test {

using asio::ip::tcp;

namespace {

// A request is recorded up to this many bytes when no empty line ends it.
constexpr std::size_t kMaxRequestBytes = 1u << 20;

// Where the empty line that ends a request ends, or npos.
std::size_t RequestEnd(const std::string& bytes) {
  const auto crlf = bytes.find("\r\n\r\n");
  const auto lf = bytes.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf + 2 <= lf)) {
    return crlf + 4;
  }
  return lf == std::string::npos ? std::string::npos : lf + 2;
}

}  // namespace

ScriptedReply ScriptedReply::Bytes(std::string bytes, ConnectionEnd end) {
  ScriptedReply reply;
  reply.pieces.push_back({std::move(bytes), std::chrono::milliseconds(0)});
  reply.end = end;
  return reply;
}

ScriptedReply ScriptedReply::Trickle(std::string_view bytes, std::size_t pieceSize,
                                     std::chrono::milliseconds delay, ConnectionEnd end) {
  ScriptedReply reply;
  pieceSize = pieceSize == 0 ? 1 : pieceSize;
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
    reply.pieces.push_back({std::string(bytes.substr(at, pieceSize)), delay});
  }
  reply.end = end;
  return reply;
}

ScriptedReply ScriptedReply::Silent() {
  ScriptedReply reply;
  reply.end = ConnectionEnd::kHoldOpen;
  return reply;
}

class ScriptedServer::Impl {
 public:
  explicit Impl(std::vector<ScriptedReply> replies) : script_(std::move(replies)) {
    const tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
    acceptor_.open(local.protocol());
    acceptor_.bind(local);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() { Stop(); }

  std::size_t Close() {
    if (thread_.joinable()) {
      // The accept in flight ends on the server's thread first: a connection
      // it has already taken from the listen queue is then counted by its
      // handler, not lost when the thread stops (seen now and then under
      // load). What still waits in the queue is counted below.
      asio::post(io_, [this] {
        closing_ = true;
        asio::error_code ignored;
        if (accepting_) {
          acceptor_.cancel(ignored);
        } else {
          EndAccepting();
        }
      });
      std::unique_lock lock(mutex_);
      acceptEnded_.wait_for(lock, std::chrono::seconds(10), [this] { return acceptDone_; });
    }
    Stop();
    // What waits in the listen queue, taken without the server's thread.
    asio::error_code error;
    acceptor_.non_blocking(true, error);
    std::size_t waiting = 0;
    for (;;) {
      tcp::socket socket(io_);
      acceptor_.accept(socket, error);
      if (error) break;
      ++waiting;
    }
    acceptor_.close(error);
    std::lock_guard lock(mutex_);
    return connections_ + waiting;
  }

  std::uint16_t Port() const { return port_; }

  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  std::size_t Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  struct Session {
    Session(tcp::socket s, const ScriptedReply& r)
        : socket(std::move(s)), timer(socket.get_executor()), reply(r) {}
    tcp::socket socket;
    asio::steady_timer timer;
    const ScriptedReply& reply;
    std::string request;
    std::array<char, 4096> buffer{};
    std::size_t piece = 0;
  };
  using SessionPtr = std::shared_ptr<Session>;

  void Stop() {
    if (!thread_.joinable()) return;
    io_.stop();
    thread_.join();
    for (auto& session : held_) {
      asio::error_code ignored;
      session->socket.close(ignored);
    }
    held_.clear();
  }

  // Tells Close that no accept is in flight any more (on the server's thread).
  void EndAccepting() {
    std::lock_guard lock(mutex_);
    acceptDone_ = true;
    acceptEnded_.notify_all();
  }

  void Accept() {
    if (closing_) {
      EndAccepting();
      return;
    }
    accepting_ = true;
    acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
      accepting_ = false;
      if (error) {
        if (closing_) EndAccepting();
        return;
      }
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex_);
        index = connections_++;
      }
      if (closing_) {
        EndAccepting();
        return;
      }
      if (index >= script_.size()) {
        asio::error_code ignored;
        socket.close(ignored);
        Accept();
        return;
      }
      auto session = std::make_shared<Session>(std::move(socket), script_[index]);
      if (session->reply.waitForRequest) {
        ReadRequest(session);
      } else {
        Play(session);
      }
    });
  }

  void ReadRequest(const SessionPtr& session) {
    session->socket.async_read_some(
        asio::buffer(session->buffer),
        [this, session](const asio::error_code& error, std::size_t n) {
          session->request.append(session->buffer.data(), n);
          const auto end = RequestEnd(session->request);
          if (end == std::string::npos && !error && session->request.size() < kMaxRequestBytes) {
            ReadRequest(session);
            return;
          }
          if (end != std::string::npos) {
            session->request.resize(end);
          }
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(session->request);
          }
          Play(session);
        });
  }

  void Play(const SessionPtr& session) {
    if (session->piece == session->reply.pieces.size()) {
      Finish(session);
      return;
    }
    const auto delay = session->reply.pieces[session->piece].delay;
    if (delay.count() <= 0) {
      Write(session);
      return;
    }
    session->timer.expires_after(delay);
    session->timer.async_wait([this, session](const asio::error_code& error) {
      if (!error) {
        Write(session);
      }
    });
  }

  void Write(const SessionPtr& session) {
    const std::string& bytes = session->reply.pieces[session->piece].bytes;
    asio::async_write(session->socket, asio::buffer(bytes),
                      [this, session](const asio::error_code& error, std::size_t) {
                        if (error) {  // the client has gone; the script ends here
                          asio::error_code ignored;
                          session->socket.close(ignored);
                          Accept();
                          return;
                        }
                        ++session->piece;
                        Play(session);
                      });
  }

  void Finish(const SessionPtr& session) {
    asio::error_code ignored;
    switch (session->reply.end) {
      case ConnectionEnd::kClose:
        session->socket.shutdown(tcp::socket::shutdown_send, ignored);
        session->socket.close(ignored);
        break;
      case ConnectionEnd::kReset:
        session->socket.set_option(asio::socket_base::linger(true, 0), ignored);
        session->socket.close(ignored);
        break;
      case ConnectionEnd::kHoldOpen:
        held_.push_back(session);
        break;
    }
    Accept();
  }

  const std::vector<ScriptedReply> script_;
  asio::io_context io_{1};
  tcp::acceptor acceptor_{io_};
  std::uint16_t port_ = 0;
  std::vector<SessionPtr> held_;  // touched only on the server's thread until it ends
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::size_t connections_ = 0;
  // Close's handshake with the server's thread: closing_ and accepting_ are
  // touched only there, acceptDone_ under mutex_.
  bool closing_ = false;
  bool accepting_ = false;
  bool acceptDone_ = false;
  std::condition_variable acceptEnded_;
  std::thread thread_;
};

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies)
    : impl_(std::make_unique<Impl>(std::move(replies))) {}

ScriptedServer::ScriptedServer(ScriptedReply reply)
    : ScriptedServer(std::vector<ScriptedReply>{std::move(reply)}) {}

ScriptedServer::~ScriptedServer() = default;

std::uint16_t ScriptedServer::Port() const { return impl_->Port(); }

std::vector<std::string> ScriptedServer::Requests() const { return impl_->Requests(); }

std::size_t ScriptedServer::Connections() const { return impl_->Connections(); }

std::size_t ScriptedServer::Close() { return impl_->Close(); }

std::uint16_t ClosedLoopbackPort() {
  // Bound and kept bound until the program ends, never listening: a
  // connection to it is refused, and no other program can take the port. A
  // port closed again could be taken by a test program running beside this
  // one, whose server would then answer the connection this test expects to
  // be refused (seen under Wine with test programs side by side: a scripted
  // reply taken by another program's client, and this one's connection
  // closed unanswered).
  struct Held {
    asio::io_context io;
    std::mutex mutex;
    std::vector<tcp::acceptor> sockets;
  };
  static Held* const held = new Held;  // never destroyed: the ports stay taken
  std::lock_guard lock(held->mutex);
  tcp::acceptor& socket = held->sockets.emplace_back(held->io);
  const tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
  socket.open(local.protocol());
  socket.bind(local);
  return socket.local_endpoint().port();
}

bool LoopbackPortAnswers(std::uint16_t port) {
  asio::io_context io;
  tcp::socket socket(io);
  asio::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  return !ec;
}

}  // namespace lanxitong::test
