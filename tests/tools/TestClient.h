// A plain Asio client for the stand-in server's tests: sends exact request
// bytes and collects the whole reply until the server closes, within a bound.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace standin_test {

struct RawExchange {
  std::string reply;      // every byte the server sent
  bool closed = false;    // the server closed the connection (EOF or reset)
  bool timedOut = false;  // the bound ran out before the server closed
};

// Connects to 127.0.0.1:port, writes `request` (then ends the sending side
// when `halfClose`), and reads until the server closes or `bound` runs out.
RawExchange Exchange(std::uint16_t port, std::string_view request, bool halfClose = false,
                     std::chrono::milliseconds bound = std::chrono::seconds(20));

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Splits a raw reply into status, headers and body; nullopt when malformed.
std::optional<HttpReply> ParseReply(std::string_view raw);

// "GET target HTTP/1.1" with the headers our card query sends.
std::string GetRequest(std::uint16_t port, std::string_view target);

// GET of `target`, parsed; fails the test (and answers status 0) on a broken
// or missing reply.
HttpReply Get(std::uint16_t port, std::string_view target);

// GBK bytes as UTF-8, and UTF-16 as UTF-8, through the text layer.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace standin_test

namespace standin_test {

// A path in the temporary folder that no other test process uses.
std::string TempPath(std::string_view name);

}  // namespace standin_test
