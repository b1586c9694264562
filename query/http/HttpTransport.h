// The transport of the card query: one request over one new plain TCP
// connection, within the time bounds of HttpLimits.
#pragma once

#include <string_view>

#include "query/http/HttpTypes.h"
#include "query/http/ReplyReader.h"

namespace lanxitong {

// Resolves endpoint.host to IPv4 addresses and connects to the first one only
// (no other address, no IPv6, no proxy), sends `request`, reads the reply with
// ReplyReader and closes the connection; it is never reused.
//
// Connecting fails after limits.connectTimeout; the whole call fails once
// limits.exchangeTimeout has passed since it began, however the server spaces
// its bytes. Name resolution runs before the connection and is bounded by the
// system resolver's own time-outs (it cannot be interrupted); the time it takes
// counts against the exchange bound. Throws HttpError on any failure, its
// kind set; with `cancel` given, HttpError(kCancelled) soon after
// cancel->Cancel() from any thread.
HttpReply ExchangeHttp(const HttpEndpoint& endpoint, std::string_view request,
                       const HttpLimits& limits, HttpCancel* cancel = nullptr);

}  // namespace lanxitong
