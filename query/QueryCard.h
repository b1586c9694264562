#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "query/QueryFailure.h"
#include "query/http/HttpTypes.h"

namespace lanxitong {

// A card query fails with the exchange's error; the command-line front and
// the tests point it at another endpoint or give it other bounds.
using QueryError = HttpError;
using QueryEndpoint = HttpEndpoint;
using QueryLimits = HttpLimits;
using QueryCancel = HttpCancel;

// The server a query asks, as front ends name it.
struct QueryServer {
  QueryEndpoint endpoint;
  // The server is this machine, in a demonstration build: only the stand-in
  // server answers there, and front ends say so when it cannot be reached.
  bool demonstration = false;

  // "host:port", as the status line and the messages name it.
  std::string Name() const;
};

// The query server this build asks: the host it was built for, on the fixed
// port.
QueryServer BuiltInQueryServer();

// The server at `endpoint`: the built-in one (demonstration or not) when it is
// its endpoint, else another server.
QueryServer QueryServerAt(const QueryEndpoint& endpoint);

// Asks the query server at `endpoint` (BuiltInQueryServer() for this build's)
// for the card, within `limits`, and answers what ExtractCardResult answers
// for its page. Throws QueryError (or std::bad_alloc) on any failure;
// DescribeFailure tells its kind. Abandoned with QueryError (kind
// HttpFailure::kCancelled) soon after cancel->Cancel() is called from another
// thread, when `cancel` is given.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText,
                                        const QueryEndpoint& endpoint,
                                        const QueryLimits& limits = {},
                                        QueryCancel* cancel = nullptr);

}  // namespace lanxitong
