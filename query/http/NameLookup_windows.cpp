// SystemNameLookup on Windows: getaddrinfo from Winsock, which this thread
// starts and ends itself (WSAStartup counts its callers), so that the lookup
// depends on no other object of the program.
#include <winsock2.h>

#include <string>

#include "query/http/AddressInfo.h"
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
  return FirstIPv4Address(host, [](int status) { return "error " + std::to_string(status); });
}

}  // namespace lanxitong
