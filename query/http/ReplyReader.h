// Reading an HTTP/1.1 reply from the bytes of a connection. No socket is
// involved: the transport feeds whatever pieces arrive, and the outcome does
// not depend on how the bytes are split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query/http/HttpTypes.h"

namespace lanxitong {

// What a successful reply yields.
struct HttpReply {
  int statusCode = 0;                      // 200..299
  std::optional<std::string> contentType;  // value of the first Content-Type header
  std::string body;                        // after chunk decoding; never decompressed
};

// The state machine that reads one reply. Lines end at LF, a CR before it is
// dropped. 100 replies are passed over; any final status outside 2xx fails.
// The body is framed by chunked coding, else Content-Length, else it runs to
// the close (a multipart body ends at its closing boundary line instead).
//
// Every failure throws HttpError, after which the reader must not be used.
// Memory stays within the limits: a line is held up to maxLineBytes, the body
// up to maxBodyBytes, nothing else grows with the input.
class ReplyReader {
 public:
  explicit ReplyReader(const HttpLimits& limits = {});

  // Takes the next bytes from the connection and returns how many of them
  // belong to the reply; fewer than given only once the reply is complete.
  std::size_t Feed(std::string_view bytes);

  // The connection has ended (closed, reset or aborted): no bytes follow. Ends
  // a body that runs to the close, or a Content-Length body cut short with the
  // bytes received. Throws when the header block or a chunked body is cut short.
  void End();

  bool Complete() const { return state_ == State::kComplete; }

  // The reply, once Complete(); leaves the reader empty.
  HttpReply TakeReply();

 private:
  enum class State {
    kStatusLine,
    kHeaderLines,
    kLengthBody,
    kCloseBody,
    kMultipartBody,
    kChunkSize,
    kChunkData,
    kChunkDataEnd,
    kTrailerLines,
    kComplete,
    kFailed,
  };

  [[noreturn]] void Fail(const std::string& why, HttpFailure kind = HttpFailure::kReply,
                         int status = 0);

  // Collects one line; returns true with `line` (CR dropped) once its LF came.
  bool TakeLine(std::string_view& bytes, std::size_t& used, std::string_view& line);
  // Takes body bytes up to remaining_; true once none remain.
  bool TakeCountedBody(std::string_view& bytes, std::size_t& used);
  // Takes body bytes up to the next LF; ends the reply at the closing boundary.
  void TakeMultipartBody(std::string_view& bytes, std::size_t& used);

  // One handler per state that reads lines, run on each whole line.
  void OnStatusLine(std::string_view line);
  void OnHeaderLine(std::string_view line);  // the empty line ends the block
  void OnChunkSizeLine(std::string_view line);
  void OnChunkDataEndLine(std::string_view line);
  void OnTrailerLine(std::string_view line);
  void OnHeaderBlockEnd();
  void CountBlockBytes(std::size_t lineBytes);
  void AppendBody(std::string_view bytes);

  HttpLimits limits_;
  State state_ = State::kStatusLine;
  std::string line_;            // the unfinished line
  std::size_t lineBytes_ = 0;   // bytes of the current line incl. CR LF, for block counts
  std::size_t blockBytes_ = 0;  // bytes of the current header or trailer block
  bool interim_ = false;        // the header block belongs to a 100 reply
  bool chunked_ = false;
  std::optional<std::string> contentLength_;
  bool contentLengthConflict_ = false;
  std::string boundaryLine_;       // "--" boundary "--" of a multipart body
  std::size_t partLineStart_ = 0;  // where the current body line begins
  std::uint64_t remaining_ = 0;    // bytes left of a Content-Length body or a chunk
  HttpReply reply_;
};

}  // namespace lanxitong
