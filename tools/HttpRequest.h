// The head of an HTTP/1.x request as the stand-in server reads it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanxitong::standin {

struct RequestHead {
  std::string method;
  std::string target;  // origin form: the path, then "?" and the query when there is one
};

// Where the head of a request ends in `data`: one past the LF of its empty
// line, or npos while that line has not come. Lines end in CR LF or LF.
// `from` is where the previous search stopped (the bytes before it hold no
// end), so feeding a growing buffer costs each byte one look.
std::size_t FindHeadEnd(std::string_view data, std::size_t from = 0);

// The request line and header lines of `head` (up to and including its empty
// line). Empty when the head is malformed: a request line that is not
// "METHOD SP target SP HTTP/1.x", a target that is not in origin or absolute
// form, a header line without a name and colon, a folded header line, or a
// control character where none may stand.
std::optional<RequestHead> ParseRequestHead(std::string_view head);

// The path of a target, without its query.
std::string_view TargetPath(std::string_view target);

// The raw value of the first parameter called `name` in the target's query
// (the text after "=" up to the next "&"; empty for a bare name), or nullopt
// when the query has no such parameter. No percent-decoding: the card query
// client sends the number unescaped, and it is matched as sent.
std::optional<std::string_view> QueryParameter(std::string_view target, std::string_view name);

}  // namespace lanxitong::standin
