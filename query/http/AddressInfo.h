// The part of SystemNameLookup that every system shares: getaddrinfo and the
// choice of its first IPv4 answer. Each system's file (NameLookup_posix.cpp,
// NameLookup_windows.cpp) readies its resolver and words a failed status.
#pragma once

#include <string>

namespace lanxitong {

// Answers the first IPv4 address that getaddrinfo gives for `host` (IPv4,
// stream sockets, no flags) in dotted form. Throws HttpError(kResolve) when
// the lookup fails, with `statusText(status)` for getaddrinfo's status, or
// when it gives no IPv4 address. The system's resolver must be ready for use
// on the calling thread.
std::string FirstIPv4Address(const std::string& host, std::string (*statusText)(int status));

}  // namespace lanxitong
