#include "tests/ui/soak/SoakServer.h"

#include <chrono>
#include <string>
#include <utility>

#include "tests/support/ScriptedServer.h"

namespace lanxitong::soak {

using test::ConnectionEnd;
using test::ScriptedReply;
using test::ScriptedServer;

namespace {

std::string Reply(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Page(const std::string& cell) {
  return "<html><head><meta charset=\"utf-8\"></head><body><form action='q'></form>"
         "<table><tr><td bgcolor='#E4F2F3'>" +
         cell + "</td></tr></table><br><p><a href='/'>返回首页</a></p></body></html>";
}

// Keeps the limits short enough for a refused or broken exchange to end at
// once and long enough for a loaded machine.
QueryLimits Limits() {
  QueryLimits limits;
  limits.connectTimeout = std::chrono::milliseconds(20'000);
  limits.exchangeTimeout = std::chrono::milliseconds(60'000);
  return limits;
}

}  // namespace

std::string SoakServer::ResultReply(std::string_view number) {
  return Reply("200 OK", Page("卡号：" + std::string(number) +
                              "<br>卡内余额：12.34元<br>卡有效截止：2030-12-31"));
}

std::string SoakServer::HugeReply() {
  // About 8 MB: 40,000 lines, some of them 50,000 characters long.
  std::string cell;
  cell.reserve(9u << 20);
  for (int line = 0; line < 40'000; ++line) {
    cell += line % 400 == 0 ? std::string(50'000, 'x') : "第" + std::to_string(line) + "行 余额";
    cell += "<br>";
  }
  return Reply("200 OK", Page(cell));
}

SoakServer::SoakServer() = default;
SoakServer::~SoakServer() = default;

void SoakServer::SetNext(Outcome outcome, int hold) {
  std::lock_guard lock(mutex_);
  next_ = outcome;
  nextHold_ = hold;
}

std::optional<std::u16string> SoakServer::Query(std::u16string_view text, QueryCancel& cancel) {
  if (inFlight_.fetch_add(1) != 0) overlaps_.fetch_add(1);
  struct Leave {
    SoakServer* server;
    ~Leave() {
      server->inFlight_.fetch_sub(1);
      std::lock_guard lock(server->mutex_);
      server->inside_ = false;
      server->silent_.reset();
      server->changed_.notify_all();
    }
  } leave{this};
  ++queries_;

  Outcome outcome;
  int hold;
  {
    std::lock_guard lock(mutex_);
    outcome = next_;
    hold = nextHold_;
  }
  met_[static_cast<int>(outcome)].fetch_add(1);

  // The number as the server would echo it (ASCII digits and dots only, so
  // the page stays a page whatever the box held).
  std::string number;
  for (char16_t unit : text) {
    if ((unit >= u'0' && unit <= u'9') || unit == u'.') number += static_cast<char>(unit);
  }
  std::unique_ptr<ScriptedServer> server;
  switch (outcome) {
    case Outcome::kResult:
      server = std::make_unique<ScriptedServer>(ScriptedReply::Bytes(ResultReply(number)));
      break;
    case Outcome::kNotFound:
      server = std::make_unique<ScriptedServer>(
          ScriptedReply::Bytes(Reply("200 OK", "<html><body>没有找到该卡</body></html>")));
      break;
    case Outcome::kStatus500:
      server = std::make_unique<ScriptedServer>(
          ScriptedReply::Bytes(Reply("500 Internal Server Error", "<html>error</html>")));
      break;
    case Outcome::kRefused:
      break;
    case Outcome::kSilent:
      server = std::make_unique<ScriptedServer>(ScriptedReply::Silent());
      break;
    case Outcome::kHuge:
      server = std::make_unique<ScriptedServer>(ScriptedReply::Bytes(HugeReply()));
      break;
    case Outcome::kBroken:
      server = std::make_unique<ScriptedServer>(ScriptedReply::Bytes(
          "\x16\x03\x01 not http at all\r\n\r\n\xff\xfe", ConnectionEnd::kReset));
      break;
    case Outcome::kCount:
      break;
  }
  const std::uint16_t port = server ? server->Port() : test::ClosedLoopbackPort();
  {
    // Published once the server is ready, so that a release always finds it.
    std::lock_guard lock(mutex_);
    holdLeft_ = hold;
    released_ = false;
    cancelled_ = false;
    stage_ = Stage::kEntered;
    inside_ = true;
    if (outcome == Outcome::kSilent) silent_ = std::move(server);
    changed_.notify_all();
  }

  if (outcome != Outcome::kSilent) {
    // Held until released; a cancel (the window closed) ends the wait. The
    // token's lock is never taken while this one is held: Cancel() takes
    // them the other way round.
    const bool attached = cancel.Attach([this] {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      changed_.notify_all();
    });
    if (attached) {
      {
        std::unique_lock wait(mutex_);
        changed_.wait(wait, [&] { return released_ || cancelled_; });
      }
      cancel.Detach();
    }
  }
  // A silent server gets the request at once and never answers; the release
  // destroys it, which drops the connection.
  return QueryCard(text, QueryEndpoint{"127.0.0.1", port}, Limits(), &cancel);
}

SoakServer::Stage SoakServer::CurrentStage() const {
  std::lock_guard lock(mutex_);
  return stage_;
}

int SoakServer::HoldLeft() const {
  std::lock_guard lock(mutex_);
  return holdLeft_;
}

void SoakServer::CountAction() {
  std::unique_ptr<ScriptedServer> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stage_ != Stage::kEntered) return;
    if (holdLeft_ > 0) {
      --holdLeft_;
      return;
    }
    stage_ = Stage::kReleased;
    released_ = true;
    dropped = std::move(silent_);
    changed_.notify_all();
  }
  // Destroyed outside the lock: its destructor joins its thread.
}

void SoakServer::Forget() {
  std::lock_guard lock(mutex_);
  stage_ = Stage::kNone;
}

bool SoakServer::Inside() const {
  std::lock_guard lock(mutex_);
  return inside_;
}

bool SoakServer::WaitEntered(double seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return stage_ != Stage::kNone; });
}

bool SoakServer::WaitExited(double seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !inside_; });
}

}  // namespace lanxitong::soak
