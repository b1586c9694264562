// The name lookup of the query server. The system's resolver blocks and
// cannot be interrupted, so the exchange runs it on a thread that it may
// leave behind, and waits only as long as its own bounds allow.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "query/http/HttpTypes.h"

namespace lanxitong {

// Answers the first IPv4 address of `host` in dotted form ("192.0.2.7"), or
// throws HttpError(kResolve). May block for as long as the resolver takes.
using NameLookup = std::function<std::string(const std::string& host)>;

// The system's resolver: getaddrinfo for IPv4, no flags (AI_ADDRCONFIG would
// hide 127.0.0.1 on a host whose only IPv4 interface is the loopback). Uses no
// state but its own, so that it may run on a thread that nobody waits for.
std::string SystemNameLookup(const std::string& host);

// Answers `lookup(host)` unless `deadline` passes or `cancel` is cancelled
// first. A host that is already a dotted IPv4 address is answered at once, and
// a name under .invalid (RFC 6761) fails at once, without `lookup`.
// Otherwise the lookup runs on a detached thread that owns everything it
// touches (its copies of `lookup` and `host`, and the answer, held through a
// shared pointer), so a wait that gives up leaves it to end alone: nothing is
// joined, nothing it uses is freed under it.
//
// Throws HttpError(kTimeout) at the deadline, HttpError(kCancelled) once
// cancelled, and HttpError(kResolve) when the lookup fails or no thread can be
// started for it. Uses `cancel`'s stop callback while it waits (Attach, then
// Detach before it returns).
std::string LookUpWithin(const NameLookup& lookup, const std::string& host,
                         std::chrono::steady_clock::time_point deadline, HttpCancel* cancel);

}  // namespace lanxitong
