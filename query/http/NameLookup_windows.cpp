// SystemNameLookup on Windows: getaddrinfo from Winsock, which this thread
// starts and ends itself (WSAStartup counts its callers), so that the lookup
// depends on no other object of the program.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <memory>

#include "query/http/NameLookup.h"

namespace lanxitong {

std::string SystemNameLookup(const std::string& host) {
  WSADATA data{};
  if (const int status = ::WSAStartup(MAKEWORD(2, 2), &data); status != 0) {
    throw HttpError(HttpFailure::kResolve, "cannot resolve the query server's name \"" + host +
                                               "\": Winsock did not start (" +
                                               std::to_string(status) + ")");
  }
  struct Cleanup {
    ~Cleanup() { ::WSACleanup(); }
  } cleanup;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  if (status != 0) {
    throw HttpError(HttpFailure::kResolve, "cannot resolve the query server's name \"" + host +
                                               "\": error " + std::to_string(status));
  }
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
    std::array<char, INET_ADDRSTRLEN> text{};
    auto* address = reinterpret_cast<sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size())) return text.data();
  }
  throw HttpError(HttpFailure::kResolve,
                  "cannot resolve the query server's name \"" + host + "\": no IPv4 address");
}

}  // namespace lanxitong
