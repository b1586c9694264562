#include "query/http/NameLookup.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

// The system's socket declarations (getaddrinfo, sockaddr_in, inet_ntop):
// Winsock's headers on Windows, the C library's elsewhere, as Asio chooses
// them for its own use.
#include <asio/detail/socket_types.hpp>
#include <asio/ip/address_v4.hpp>

#include "query/http/AddressInfo.h"
#include "text/AsciiText.h"

namespace lanxitong {
namespace {

// What the lookup's thread and the waiter share. The thread holds it until it
// ends; the waiter, until it gives up.
struct LookupState {
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  bool stopped = false;  // the cancel token fired
  std::string address;
  std::exception_ptr failure;
};

// Whether `host` lies under the top-level name "invalid" (either letter case,
// a final dot or not). RFC 6761 (6.4) reserves those names never to exist
// and asks name lookup libraries to answer no at once: no question about them
// goes out on the network.
bool IsReservedInvalidName(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return EqualsIgnoreCase(host, "invalid") || EndsWithIgnoreCase(host, ".invalid");
}

[[noreturn]] void ThrowReservedInvalidName(const std::string& host) {
  throw HttpError(HttpFailure::kResolve, "cannot resolve the query server's name \"" + host +
                                             "\": a name under .invalid never exists");
}

}  // namespace

std::string FirstIPv4Address(const std::string& host, std::string (*statusText)(int status)) {
  if (IsReservedInvalidName(host)) ThrowReservedInvalidName(host);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  if (status != 0) {
    throw HttpError(HttpFailure::kResolve, "cannot resolve the query server's name \"" + host +
                                               "\": " + statusText(status));
  }
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
    std::array<char, INET_ADDRSTRLEN> text{};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size())) return text.data();
  }
  throw HttpError(HttpFailure::kResolve,
                  "cannot resolve the query server's name \"" + host + "\": no IPv4 address");
}

std::string LookUpWithin(const NameLookup& lookup, const std::string& host,
                         std::chrono::steady_clock::time_point deadline, HttpCancel* cancel) {
  asio::error_code notAnAddress;
  const asio::ip::address_v4 literal = asio::ip::make_address_v4(host, notAnAddress);
  if (!notAnAddress) return literal.to_string();
  // Nor does a name under .invalid wait for a thread.
  if (IsReservedInvalidName(host)) ThrowReservedInvalidName(host);

  auto state = std::make_shared<LookupState>();
  // Lock order: the token's lock, then the state's (the stop callback runs
  // under the token's lock); the waiter never asks the token while it holds
  // the state's lock.
  if (cancel && !cancel->Attach([state] {
        std::lock_guard lock(state->mutex);
        state->stopped = true;
        state->changed.notify_all();
      })) {
    throw HttpError(HttpFailure::kCancelled, "the query was abandoned");
  }
  struct Detacher {
    HttpCancel* cancel;
    ~Detacher() {
      if (cancel) cancel->Detach();
    }
  } detacher{cancel};

  try {
    std::thread([state, lookup, host] {
      std::string address;
      std::exception_ptr failure;
      try {
        address = lookup(host);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(state->mutex);
      state->address = std::move(address);
      state->failure = std::move(failure);
      state->answered = true;
      state->changed.notify_all();
    }).detach();
  } catch (const std::exception& error) {
    // No thread (a limit on threads, no memory): the name is not looked up.
    throw HttpError(HttpFailure::kResolve,
                    "cannot look up the query server's name \"" + host + "\": " + error.what());
  }

  std::unique_lock lock(state->mutex);
  state->changed.wait_until(lock, deadline, [&] { return state->answered || state->stopped; });
  if (state->stopped) throw HttpError(HttpFailure::kCancelled, "the query was abandoned");
  if (!state->answered) {
    throw HttpError(HttpFailure::kTimeout,
                    "the lookup of the query server's name \"" + host + "\" timed out");
  }
  if (state->failure) std::rethrow_exception(state->failure);
  return state->address;
}

}  // namespace lanxitong
