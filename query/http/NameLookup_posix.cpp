// SystemNameLookup on POSIX: getaddrinfo from the C library, which needs no
// start, and its own words for a failed status.
#include <netdb.h>

#include "query/http/AddressInfo.h"
#include "query/http/NameLookup.h"

namespace lanxitong {

std::string SystemNameLookup(const std::string& host) {
  return FirstIPv4Address(host, [](int status) { return std::string(::gai_strerror(status)); });
}

}  // namespace lanxitong
