/*
 * Sends requests to a server on the loopback address and takes its replies apart for the tests.
 * Get builds the request text, passes it through Exchange, which collects raw bytes until the
 * server closes, and has ParseReply split them. Tests of malformed requests or odd connections
 * call Exchange and ParseReply themselves. The rest turns page text into UTF-8 and names temporary
 * files.
 */
#include "tests/tools/TestClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "query/http/HttpRequest.h"
#include "text/LegacyCharset.h"
#include "text/Utf8.h"

namespace standin_test {

RawExchange Exchange(std::uint16_t port, std::string_view request, bool halfClose,
                     std::chrono::milliseconds bound) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  RawExchange result;
  std::string buffer(64 * 1024, '\0');
  // The handlers below refer to the locals of this function. That works because they run only
  // inside io.run_for, on this thread and before the return.
  const std::string out(request);

  // Each completed read appends its bytes and starts the next, until an error ends the chain. End
  // of file and a reset both count as the server having closed.
  std::function<void()> read = [&] {
    socket.async_read_some(asio::buffer(buffer), [&](const asio::error_code& ec, std::size_t n) {
      if (ec) {
        result.closed = true;
        return;
      }
      result.reply.append(buffer, 0, n);
      read();
    });
  };
  socket.async_connect({asio::ip::address_v4::loopback(), port}, [&](const asio::error_code& ec) {
    if (ec) {
      ADD_FAILURE() << "connect to port " << port << ": " << ec.message();
      return;
    }
    // Reading starts before the write, so a reply sent while a large request is still going out is
    // collected too.
    read();
    // The server may answer (and stop reading) before it has all of a large
    // request; a failed write is then no fault of the test.
    asio::async_write(socket, asio::buffer(out),
                      [&](const asio::error_code& writeError, std::size_t) {
                        // The sending side is closed only after the last byte is written, or the
                        // request would be cut short.
                        if (!writeError && halfClose) {
                          asio::error_code ignored;
                          socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                        }
                      });
  });
  // Returns before the bound if no operation is left, which is the case once the close has been
  // seen and the write has ended.
  io.run_for(bound);
  result.timedOut = !result.closed;
  return result;
}

std::optional<HttpReply> ParseReply(std::string_view raw) {
  const std::size_t headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return std::nullopt;
  // The last header's line end is kept, so each line in head ends in CRLF and the searches below
  // find one. The status line needs 12 characters: 9 for "HTTP/1.1 " and 3 for the code.
  std::string_view head = raw.substr(0, headEnd + 2);
  HttpReply reply;
  const std::size_t eol = head.find("\r\n");
  const std::string_view statusLine = head.substr(0, eol);
  if (!statusLine.starts_with("HTTP/1.1 ") || statusLine.size() < 12) return std::nullopt;
  reply.status = std::stoi(std::string(statusLine.substr(9, 3)));
  head.remove_prefix(eol + 2);
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    // A header that comes twice keeps its last value.
    reply.headers[name] = std::string(value);
  }
  reply.body = std::string(raw.substr(headEnd + 4));
  return reply;
}

std::string GetRequest(std::uint16_t port, std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAccept: " + std::string(lanxitong::kQueryAccept) +
         "\r\nUser-Agent: " + std::string(lanxitong::kQueryUserAgent) + "\r\n\r\n";
}

HttpReply Get(std::uint16_t port, std::string_view target) {
  const RawExchange raw = Exchange(port, GetRequest(port, target));
  EXPECT_TRUE(raw.closed) << "the server did not close the connection after its reply";
  auto reply = ParseReply(raw.reply);
  if (!reply) {
    ADD_FAILURE() << "malformed reply to " << target << ": " << raw.reply.substr(0, 200);
    return {};
  }
  return *reply;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::optional<lanxitong::LegacyCharset> charset = lanxitong::LegacyCharset::Open("GBK");
  EXPECT_TRUE(charset) << "ICU has no GBK converter";
  // Without a converter the result is empty and the test has already failed.
  return charset ? lanxitong::ToUtf8(charset->Decode(gbk)) : std::string();
}

std::string Utf16ToUtf8(std::u16string_view text) { return lanxitong::ToUtf8(text); }

}  // namespace standin_test

namespace standin_test {

std::string TempPath(std::string_view name) {
  // The process id keeps parallel test programs apart. The same name gives the same path within
  // one process, nothing is created here, and removal is up to the caller.
  return (std::filesystem::temp_directory_path() /
          ("lanxitong-standin-" + std::to_string(::getpid()) + "-" + std::string(name)))
      .string();
}

}  // namespace standin_test
