#include "QueryCard.h"

#include <lanxitong/BuildSettings.h>

#include "Charset.h"
#include "ExtractCardResult.h"
#include "HttpRequest.h"
#include "HttpTransport.h"
#include "TextOps.h"

namespace lanxitong {

std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText) {
  return QueryCard(cardNumberText, QueryEndpoint{QueryServerHost, 8080});
}

std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText,
                                        const QueryEndpoint& endpoint, const QueryLimits& limits) {
  const std::u16string number = ReplaceAllText(cardNumberText, u" ", u"");
  const std::string request = BuildGetRequest(BuildQueryTarget(number), endpoint);
  HttpReply reply = ExchangeHttp(endpoint, request, limits);
  const std::u16string page = DecodePage(reply.contentType, reply.body);
  reply.body = {};
  return ExtractCardResult(page);
}

}  // namespace lanxitong
