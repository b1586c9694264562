#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "query/http/HttpTypes.h"

namespace lanxitong {

// A card query fails with the exchange's error; the command-line front and
// the tests point it at another endpoint or give it other bounds.
using QueryError = HttpError;
using QueryEndpoint = HttpEndpoint;
using QueryLimits = HttpLimits;
using QueryCancel = HttpCancel;

// The query server this build asks: the host it was built for, on port 8080.
QueryEndpoint BuiltInQueryServer();

// Whether `host` names this machine (an address in 127.0.0.0/8, ::1 or
// localhost). A build that asks this machine is a demonstration build: only
// the stand-in server answers there.
bool IsStandInHost(std::string_view host);

// Asks the built-in query server for the card and answers what
// ExtractCardResult answers for its page. Throws QueryError (or std::bad_alloc)
// on any failure.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText);

// The same, abandoned with QueryError (kind HttpFailure::kCancelled) soon after
// cancel.Cancel() is called from another thread.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText, QueryCancel& cancel);

// The same query against another endpoint and with other bounds, and
// cancellable when `cancel` is given.
std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText,
                                        const QueryEndpoint& endpoint,
                                        const QueryLimits& limits = {},
                                        QueryCancel* cancel = nullptr);

}  // namespace lanxitong
