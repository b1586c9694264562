/*
 * Finds where a request head ends, validates the head, and reads the path and query parameters of
 * its target. FindHeadEnd works on a buffer that is still growing; ParseRequestHead then expects
 * exactly the bytes up to that end and refuses the head as a whole if one line is bad. It reduces
 * the target to origin form, so TargetPath and QueryParameter can split it at the first "?".
 * Header lines are checked but not kept. The views those two functions return point into the
 * target and must not outlive it.
 */
#include "tools/HttpRequest.h"

#include <algorithm>
#include <vector>

#include "text/AsciiText.h"

namespace lanxitong::standin {
namespace {

bool IsTokenChar(char c) {
  if (IsAsciiDigit(c) || IsAsciiLetter(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// Control characters and DEL; bytes from 0x80 up are let through as opaque.
bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
  // this cast.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// The origin form of a request target; an absolute-form target
// ("http://host:port/path?query") loses its scheme and authority.
std::optional<std::string> OriginForm(std::string_view target) {
  if (target.empty()) return std::nullopt;
  for (char c : target) {
    if (IsControl(c) || c == ' ') return std::nullopt;
  }
  if (target.front() == '/') return std::string(target);
  if (StartsWithIgnoreCase(target, "http://")) {
    const std::string_view rest = target.substr(7);
    const std::size_t slash = rest.find_first_of("/?");
    if (slash == 0) return std::nullopt;  // no authority
    if (slash == std::string_view::npos) return std::string("/");
    if (rest[slash] == '?') return "/" + std::string(rest.substr(slash));
    return std::string(rest.substr(slash));
  }
  return std::nullopt;
}

bool IsHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  // The name must be a token, which refuses an empty name, a space before the colon and a line
  // that starts with white space.
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  for (char c : line.substr(colon + 1)) {
    if (IsControl(c) && c != '\t') return false;
  }
  return true;
}

}  // namespace

std::size_t FindHeadEnd(std::string_view data, std::size_t from) {
  for (std::size_t i = from; i < data.size(); ++i) {
    if (data[i] != '\n') continue;
    // The look back may reach before `from`, so an end whose CR and LF arrive in separate reads is
    // still found.
    if (i >= 1 && data[i - 1] == '\n') return i + 1;
    if (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\n') return i + 1;
  }
  return std::string_view::npos;
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
  // Empty lines before the request line are ignored, as HTTP/1.1 asks.
  while (head.starts_with("\r\n") || head.starts_with("\n")) {
    head.remove_prefix(head.front() == '\r' ? 2 : 1);
  }
  std::vector<std::string_view> lines;
  bool ended = false;  // by the empty line
  while (!head.empty() && !ended) {
    const std::size_t eol = head.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;  // unterminated
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) {
      ended = true;
    } else {
      lines.push_back(line);
    }
  }
  // The empty line must be the last thing in `head`; bytes of a body after it make the head
  // malformed.
  if (!ended || lines.empty() || !head.empty()) return std::nullopt;

  const std::string_view requestLine = lines.front();
  const std::size_t sp1 = requestLine.find(' ');
  if (sp1 == std::string_view::npos) return std::nullopt;
  // The target stops at the second space. A further space lands in the version, which then matches
  // neither accepted string.
  const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return std::nullopt;
  const std::string_view method = requestLine.substr(0, sp1);
  const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = requestLine.substr(sp2 + 1);
  if (!IsToken(method) || (version != "HTTP/1.1" && version != "HTTP/1.0")) return std::nullopt;
  auto originForm = OriginForm(target);
  if (!originForm) return std::nullopt;

  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A line that starts with white space would fold into the previous one;
    // HTTP/1.1 has outlawed that, and a server must refuse it.
    if (!IsHeaderLine(lines[i])) return std::nullopt;
  }
  return RequestHead{std::string(method), std::move(*originForm)};
}

// Without a "?" find answers npos, and substr then gives the whole target.
std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find('?')); }

std::optional<std::string_view> QueryParameter(std::string_view target, std::string_view name) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // For a bare name eq is npos and the whole pair is compared. In "/p?a=1=2&b", "a" gives "1=2"
    // and "b" an empty value.
    if (pair.substr(0, eq) == name) {
      return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    }
    // Must come before the step below: npos + 1 wraps to 0, and the same query would be searched
    // forever.
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace lanxitong::standin
