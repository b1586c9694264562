#include "query/QueryCard.h"

#include <lanxitong/BuildSettings.h>

#include <string>
#include <utility>

#include "query/charset/Charset.h"
#include "query/extract/ExtractCardResult.h"
#include "query/extract/TextOps.h"
#include "query/http/HttpRequest.h"
#include "query/http/HttpTransport.h"

namespace lanxitong {

std::string QueryServer::Name() const {
  return endpoint.host + ':' + std::to_string(endpoint.port);
}

QueryServer BuiltInQueryServer() {
  return QueryServer{QueryEndpoint{QueryServerHost, QueryServerPort}, DemonstrationBuild};
}

QueryServer QueryServerAt(const QueryEndpoint& endpoint) {
  const QueryServer builtIn = BuiltInQueryServer();
  const bool isBuiltIn =
      endpoint.host == builtIn.endpoint.host && endpoint.port == builtIn.endpoint.port;
  return QueryServer{endpoint, isBuiltIn && builtIn.demonstration};
}

std::optional<std::u16string> QueryCard(std::u16string_view cardNumberText,
                                        const QueryEndpoint& endpoint, const QueryLimits& limits,
                                        QueryCancel* cancel) {
  const std::u16string number = ReplaceAllText(cardNumberText, u" ", u"");
  const std::string request = BuildGetRequest(BuildQueryTarget(number), endpoint);
  std::u16string page;
  {
    // The reply's bytes are let go as soon as the page text is made, before
    // the extraction, so that only one of the two large copies outlives this
    // step. (Assigning an empty string would keep the body's buffer.)
    const HttpReply reply = ExchangeHttp(endpoint, request, limits, cancel);
    page = DecodePage(reply.contentType, reply.body);
  }
  return ExtractCardResult(page);
}

}  // namespace lanxitong
