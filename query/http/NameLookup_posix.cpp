// SystemNameLookup on POSIX: getaddrinfo from the C library.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <arpa/inet.h>
#include <memory>

#include "query/http/NameLookup.h"

namespace lanxitong {

std::string SystemNameLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  if (status != 0) {
    throw HttpError(HttpFailure::kResolve, "cannot resolve the query server's name \"" + host +
                                               "\": " + ::gai_strerror(status));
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

}  // namespace lanxitong
