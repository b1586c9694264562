// The transport of the card query: one request over one new plain TCP
// connection, within the time bounds of HttpLimits.
#pragma once

#include <string_view>

#include "query/http/HttpTypes.h"
#include "query/http/NameLookup.h"
#include "query/http/ReplyReader.h"

namespace lanxitong {

// Looks endpoint.host up with `lookup` (the system's resolver when empty),
// connects to its first IPv4 address only (no other address, no IPv6, no
// proxy), sends `request`, reads the reply with ReplyReader and closes the
// connection; it is never reused.
//
// Connecting fails after limits.connectTimeout; the whole call, the name
// lookup included, fails once limits.exchangeTimeout has passed since it
// began, however the server spaces its bytes or the resolver hangs
// (LookUpWithin). Throws HttpError on any failure, its kind set; with
// `cancel` given, HttpError(kCancelled) soon after cancel->Cancel() from any
// thread, during the lookup too.
HttpReply ExchangeHttp(const HttpEndpoint& endpoint, std::string_view request,
                       const HttpLimits& limits, HttpCancel* cancel = nullptr,
                       const NameLookup& lookup = {});

}  // namespace lanxitong
