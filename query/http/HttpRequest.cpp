/*
 * Builds a GET request in two steps: BuildQueryTarget escapes the number into a request-target,
 * and BuildGetRequest copies that target in as given, relying on the escaping to keep the request
 * line whole.
 */
#include "query/http/HttpRequest.h"

namespace lanxitong {

std::string BuildQueryTarget(std::u16string_view number) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target(kQueryPath);
  target.reserve(target.size() + number.size());
  for (const char16_t unit : number) {
    if (unit == u'#') {
      break;
    }
    if (unit >= 0x80) {
      target += '?';
    } else if (unit <= 0x20 || unit == 0x7F) {
      // The unit is at most 0x7F here, so both digits index within kHex: a tab (0x09) gives "%09".
      target += '%';
      target += kHex[unit >> 4];
      target += kHex[unit & 0xF];
    } else {
      target += static_cast<char>(unit);
    }
  }
  return target;
}

std::string BuildGetRequest(std::string_view target, const HttpEndpoint& endpoint) {
  if (endpoint.host.empty()) {
    throw HttpError(HttpFailure::kResolve, "the query server's host name is empty");
  }
  for (const char c : endpoint.host) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7E where it is
    // not.
    if (c < 0x21 || c > 0x7E) {
      throw HttpError(HttpFailure::kResolve,
                      "the query server's host name holds a character it cannot hold");
    }
  }
  std::string request;
  request.reserve(target.size() + endpoint.host.size() + 200);
  request.append("GET ").append(target).append(" HTTP/1.1\r\n");
  request.append("Host: ").append(endpoint.host).append(":");
  request.append(std::to_string(endpoint.port)).append("\r\n");
  request.append("Accept: ").append(kQueryAccept).append("\r\n");
  request.append("User-Agent: ").append(kQueryUserAgent).append("\r\n");
  request.append("\r\n");
  return request;
}

}  // namespace lanxitong
