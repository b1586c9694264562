/*
 * Serves ready-made replies over asynchronous sockets on one io_context. Impl listens, accepts and
 * watches for idleness; an accepted socket becomes a Connection, which reads a head, gets a Reply
 * from the Site, writes it and drains until the client closes. A Connection is kept alive by its
 * own pending handlers, while Impl holds plain pointers for counting and closing. Connections and
 * handlers in turn hold the Impl, so it can outlive the public object until they have run. The
 * shared state has no lock, so calls and handlers must stay on one thread.
 */
#include "tools/StandinServer.h"

#include <array>
#include <charconv>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lanxitong::standin {
namespace {

using Clock = std::chrono::steady_clock;

// The head of a request (request line and header lines) may not exceed this.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// After the reply the server reads what the client still sends for this long,
// so that closing never resets a connection whose reply is still in flight.
constexpr std::chrono::milliseconds kDrainTime{2'000};
// A failed accept (out of descriptors, say) is retried after this pause.
constexpr std::chrono::milliseconds kAcceptRetry{100};

bool IsLoopback(const asio::ip::address& address) {
  if (address.is_v4()) return (address.to_v4().to_uint() >> 24) == 127;
  return address.to_v6() == asio::ip::address_v6::loopback();
}

}  // namespace

asio::ip::tcp::endpoint ParseListenAddress(std::string_view text) {
  const auto fail = [&](std::string_view why) -> asio::ip::tcp::endpoint {
    throw ListenAddressError("listen address \"" + std::string(text) + "\": " + std::string(why));
  };
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    // In [::1]:8080 the closing pair is found at 4, so the host is the three characters from 1 and
    // the port text starts at 6.
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return fail("expected [IPv6]:PORT");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return fail("expected ADDR:PORT");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // The split is at the last colon, so ::1:8080 leaves ::1 as host. The colon still in it marks
    // an IPv6 address without brackets, where address and port cannot be told apart.
    if (host.find(':') != std::string_view::npos) {
      return fail("write an IPv6 address in brackets, e.g. [::1]:8080");
    }
  }

  unsigned portNumber = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  // from_chars stops at the first character that is not a digit, so 80a fails the end check. A
  // number too large for unsigned sets ec, and 65536 is caught by the range check, which also
  // keeps the later cast to unsigned short exact.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || portNumber > 65535) {
    return fail("the port must be a number from 0 to 65535");
  }

  asio::error_code parseError;
  const asio::ip::address address = asio::ip::make_address(std::string(host), parseError);
  if (parseError) return fail("not an IP address (host names are not taken)");
  if (!IsLoopback(address)) {
    return fail("not a loopback address; only 127.0.0.0/8 and ::1 are allowed");
  }
  return {address, static_cast<unsigned short>(portNumber)};
}

std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint) {
  const std::string port = std::to_string(endpoint.port());
  if (endpoint.address().is_v6()) return "[" + endpoint.address().to_string() + "]:" + port;
  return endpoint.address().to_string() + ":" + port;
}

std::string ListenFailureText(const asio::ip::tcp::endpoint& at, const std::error_code& error) {
  const std::string where = "cannot listen on " + FormatEndpoint(at) + ": ";
  if (error == asio::error::address_in_use) {
    return where +
           "the address is in use: another stand-in server, or another program, already "
           "listens there (stop it, or give another address with --listen)";
  }
  return where + error.message();
}

// ---- the listening side ---------------------------------------------------------

class StandinServer::Impl : public std::enable_shared_from_this<Impl> {
 public:
  Impl(asio::io_context& io, std::shared_ptr<const Site> site, ServerSettings settings)
      : io_(io),
        acceptor_(io),
        idleTimer_(io),
        retryTimer_(io),
        site_(std::move(site)),
        settings_(std::move(settings)),
        lastActivity_(Clock::now()) {}

  void Listen(const asio::ip::tcp::endpoint& at) {
    if (!IsLoopback(at.address())) {
      throw ListenAddressError("refusing to listen on " + FormatEndpoint(at) +
                               ": not a loopback address");
    }
    acceptor_.open(at.protocol());
    // Lets a restarted server bind its port while old connections of the previous run are still in
    // TIME_WAIT.
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Read back after binding, because for port 0 the number is known only then.
    local_ = acceptor_.local_endpoint();
  }

  // Not part of the constructor: both calls use shared_from_this, which needs a shared_ptr that
  // already owns the object.
  void Start() {
    Accept();
    if (settings_.idleExit) ArmIdleTimer(lastActivity_ + *settings_.idleExit);
  }

  void Stop(bool notify);

  void Register(Connection* connection) { connections_.insert(connection); }
  void Unregister(Connection* connection) {
    connections_.erase(connection);
    // The idle time counts from the end of a connection, not only from its start, so a long one
    // does not use it up.
    lastActivity_ = Clock::now();
  }

  asio::io_context& io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer idleTimer_;
  asio::steady_timer retryTimer_;
  std::shared_ptr<const Site> site_;
  ServerSettings settings_;
  asio::ip::tcp::endpoint local_;
  // Not owning. The constructor of a Connection adds it and the destructor removes it, so the
  // pointers here are to live objects.
  std::unordered_set<Connection*> connections_;
  Clock::time_point lastActivity_;
  bool stopped_ = false;

 private:
  void Accept();
  void ArmIdleTimer(Clock::time_point due);
};

// ---- one connection: read the head, write the reply, close ----------------------

class StandinServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The timer takes the io_context through server_, since the parameter has been moved from by
  // then; this relies on server_ being declared before timer_.
  Connection(std::shared_ptr<Impl> server, asio::ip::tcp::socket socket)
      : server_(std::move(server)), socket_(std::move(socket)), timer_(server_->io_) {
    server_->Register(this);
  }
  ~Connection() { server_->Unregister(this); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Start() {
    asio::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    // Set once for the whole head: Read does not renew it, so the time runs on however many pieces
    // the head comes in.
    Deadline(server_->settings_.requestTimeout);
    Read();
  }

  // Pending operations then complete with operation_aborted and let go of their shared pointers,
  // which destroys the connection. A handler that gets that error may call Close again without
  // harm.
  void Close() {
    asio::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
  }

 private:
  // Closes the connection when `after` has passed; a later call replaces an
  // earlier deadline.
  void Deadline(std::chrono::milliseconds after) {
    // Setting a new expiry cancels the wait in progress; its handler gets an error and so leaves
    // the connection open.
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->Close();
    });
  }

  void Read() {
    socket_.async_read_some(asio::buffer(head_.data() + used_, head_.size() - used_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                              self->OnRead(ec, n);
                            });
  }

  void OnRead(const asio::error_code& ec, std::size_t n) {
    if (ec) {
      // A client that ends its side in the middle of a head gets told so; one
      // that sent nothing, or whose connection failed, is simply closed.
      if (ec == asio::error::eof && used_ > 0) {
        Respond(server_->site_->Refusal(400));
      } else {
        Close();
      }
      return;
    }
    // The new bytes start here. FindHeadEnd gets this offset together with all the data so far,
    // and its result is used as the length of the head.
    const std::size_t searchFrom = used_;
    used_ += n;
    const std::string_view data(head_.data(), used_);
    const std::size_t end = FindHeadEnd(data, searchFrom);
    if (end != std::string_view::npos) {
      const auto request = ParseRequestHead(data.substr(0, end));
      Respond(request ? server_->site_->Answer(*request) : server_->site_->Refusal(400));
    } else if (used_ == head_.size()) {
      Respond(server_->site_->Refusal(431));
    } else {
      Read();
    }
  }

  void Respond(Reply reply) {
    reply_ = std::move(reply);
    Deadline(server_->settings_.writeTimeout);
    // asio::buffer does not own the bytes; the member reply_ keeps them alive until the write has
    // completed.
    asio::async_write(socket_, asio::buffer(*reply_),
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                        if (ec) {
                          self->Close();
                          return;
                        }
                        self->reply_.reset();
                        asio::error_code ignored;
                        // Ends only the sending side, so the client sees the end of the reply
                        // while the server can still read.
                        self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                        self->Deadline(kDrainTime);
                        self->Drain();
                      });
  }

  // Reads and drops whatever still comes until the client closes (or the
  // drain time ends), so that the close is orderly.
  void Drain() {
    // The head buffer can be overwritten here because the request has been answered; used_ no
    // longer matters.
    socket_.async_read_some(asio::buffer(head_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              if (ec) {
                                self->Close();
                              } else {
                                self->Drain();
                              }
                            });
  }

  std::shared_ptr<Impl> server_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  std::array<char, kMaxHeadBytes> head_{};
  std::size_t used_ = 0;
  Reply reply_;
};

void StandinServer::Impl::Accept() {
  acceptor_.async_accept(
      [self = shared_from_this()](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        // The check of stopped_ also covers an accept that had succeeded before Stop but whose
        // handler runs after it.
        if (self->stopped_ || ec == asio::error::operation_aborted) return;
        if (ec) {
          self->retryTimer_.expires_after(kAcceptRetry);
          self->retryTimer_.async_wait([self](const asio::error_code& waitError) {
            if (!waitError && !self->stopped_) self->Accept();
          });
          return;
        }
        self->lastActivity_ = Clock::now();
        // Checked before the Connection is made, because making one registers it. With a limit of
        // 256 and 256 open, the next socket is closed without a reply.
        if (self->connections_.size() >= self->settings_.maxConnections) {
          asio::error_code ignored;
          socket.close(ignored);
        } else {
          // The temporary shared_ptr ends with this statement; the handlers that Start sets up
          // hold the connection from then on.
          std::make_shared<Connection>(self, std::move(socket))->Start();
        }
        self->Accept();
      });
}

// Activity does not touch the timer; when it fires, the handler works out whether the time is
// really up. With 10 seconds allowed and the last connection gone at second 4, it fires at 10,
// finds 14 not reached and waits until 14. While connections are open it simply waits another full
// period.
void StandinServer::Impl::ArmIdleTimer(Clock::time_point due) {
  idleTimer_.expires_at(due);
  idleTimer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
    if (ec || self->stopped_) return;
    const auto idle = *self->settings_.idleExit;
    const auto now = Clock::now();
    if (!self->connections_.empty()) {
      self->ArmIdleTimer(now + idle);
    } else if (now >= self->lastActivity_ + idle) {
      self->Stop(true);
    } else {
      self->ArmIdleTimer(self->lastActivity_ + idle);
    }
  });
}

void StandinServer::Impl::Stop(bool notify) {
  // Set before anything else, so a second call, even one made from onStop, returns here and onStop
  // runs at most once.
  if (stopped_) return;
  stopped_ = true;
  asio::error_code ignored;
  acceptor_.close(ignored);
  idleTimer_.cancel();
  retryTimer_.cancel();
  // Closing only cancels; each connection goes when its handlers have run.
  const std::vector<Connection*> open(connections_.begin(), connections_.end());
  // Works on a copy of the set, so a connection leaving the set could not upset the loop.
  for (Connection* connection : open) connection->Close();
  if (notify && settings_.onStop) settings_.onStop();
}

// ---- the public face ------------------------------------------------------------

StandinServer::StandinServer(asio::io_context& io, const asio::ip::tcp::endpoint& at,
                             std::shared_ptr<const Site> site, ServerSettings settings)
    : impl_(std::make_shared<Impl>(io, std::move(site), std::move(settings))) {
  impl_->Listen(at);
  impl_->Start();
}

// Without notification, because what onStop refers to may already be going away with the caller's
// scope. Handlers still pending keep the Impl alive.
StandinServer::~StandinServer() { impl_->Stop(false); }

asio::ip::tcp::endpoint StandinServer::LocalEndpoint() const { return impl_->local_; }

void StandinServer::Stop() { impl_->Stop(true); }

}  // namespace lanxitong::standin
