/*
 * Turns the bytes of a connection, in whatever pieces they come, into one reply. Feed drives a
 * state machine: the line states collect a whole line and hand it to a handler, which picks the
 * next state, while the body states copy bytes straight into the reply. The end of the header
 * block decides how the body is framed. End settles what a closed connection means in the current
 * state, and TakeReply hands the result over once the machine is complete. Each failure goes
 * through Fail, which drops what was gathered and leaves the reader in a state that only throws
 * again.
 */
#include "query/http/ReplyReader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "text/AsciiText.h"

namespace lanxitong {
namespace {

// Room for `count` bytes and no more: a string's own reserve may round up to
// twice its capacity, past the body's cap.
void ReserveExactly(std::string& text, std::size_t count) {
  // A fresh string is filled and swapped in, so the old buffer is freed on return; the text itself
  // is unchanged.
  if (count <= text.capacity()) return;
  std::string room;
  room.reserve(count);
  room.append(text);
  text.swap(room);
}

// A plain decimal number, or nothing when the text is anything else or does not
// fit in 64 bits.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With 1844674407370955161 read so far, a
    // final 5 gives the largest 64-bit number and passes; a final 6 makes the bound
    // 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// The "boundary" parameter of a Content-Type value, quoted or bare.
std::optional<std::string> BoundaryParameter(std::string_view type) {
  constexpr auto npos = std::string_view::npos;
  std::size_t i = type.find(';');
  while (i != npos && i < type.size()) {
    ++i;
    const auto eq = type.find_first_of("=;", i);
    if (eq == npos) {
      return std::nullopt;
    }
    // A parameter without "=" is skipped: the scan resumes at its semicolon.
    if (type[eq] == ';') {
      i = eq;
      continue;
    }
    const std::string_view name = TrimBlanks(type.substr(i, eq - i));
    i = eq + 1;
    while (i < type.size() && IsBlank(type[i])) {
      ++i;
    }
    std::string value;
    if (i < type.size() && type[i] == '"') {
      // Inside quotes a semicolon is part of the value and a backslash takes the next character
      // literally, so "a;b" yields a;b. A quote that is never closed runs to the end of the text.
      for (++i; i < type.size() && type[i] != '"'; ++i) {
        if (type[i] == '\\' && i + 1 < type.size()) {
          ++i;
        }
        value += type[i];
      }
      // Searching from the closing quote, not from the value's start, keeps semicolons within the
      // quotes from starting a false parameter.
      i = type.find(';', i);
    } else {
      const auto end = type.find(';', i);
      value = std::string(TrimBlanks(type.substr(i, end == npos ? npos : end - i)));
      i = end;
    }
    if (EqualsIgnoreCase(name, "boundary")) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

ReplyReader::ReplyReader(const HttpLimits& limits) : limits_(limits) {}

// The state is set before the throw, so a later Feed or End fails too, though with the default
// kind and not the first one. Clearing line_ ends any view into it, so callers must have built
// `why` as a string of its own.
void ReplyReader::Fail(const std::string& why, HttpFailure kind, int status) {
  state_ = State::kFailed;
  line_.clear();
  line_.shrink_to_fit();
  reply_ = {};
  throw HttpError(kind, why, status);
}

// When the whole line lies in `bytes`, `line` is a view of the caller's data and nothing is
// copied; otherwise the pieces are joined in line_ and `line` views that. Either way it holds only
// until line_ is cleared or the caller's bytes go.
bool ReplyReader::TakeLine(std::string_view& bytes, std::size_t& used, std::string_view& line) {
  const auto lf = bytes.find('\n');
  const std::size_t take = (lf == std::string_view::npos) ? bytes.size() : lf;
  // Checked before anything is stored, so line_ cannot outgrow the limit. A CR counts towards it,
  // the LF does not.
  if (take > limits_.maxLineBytes - std::min(line_.size(), limits_.maxLineBytes)) {
    Fail("a line of the reply is longer than " + std::to_string(limits_.maxLineBytes) + " bytes");
  }
  if (lf == std::string_view::npos) {
    line_.append(bytes);
    used += bytes.size();
    bytes = {};
    return false;
  }
  if (line_.empty()) {
    line = bytes.substr(0, lf);
  } else {
    line_.append(bytes.substr(0, lf));
    line = line_;
  }
  // Taken before the CR is dropped, so that the block limits count the bytes as received.
  lineBytes_ = line.size() + 1;
  bytes.remove_prefix(lf + 1);
  used += lf + 1;
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return true;
}

void ReplyReader::CountBlockBytes(std::size_t lineBytes) {
  blockBytes_ += lineBytes;
  if (blockBytes_ > limits_.maxHeaderBytes) {
    Fail("the reply's header is longer than " + std::to_string(limits_.maxHeaderBytes) + " bytes");
  }
}

void ReplyReader::AppendBody(std::string_view bytes) {
  // The body never exceeds the cap, because this test precedes each append, so the subtraction
  // cannot wrap.
  if (bytes.size() > limits_.maxBodyBytes - reply_.body.size()) {
    Fail("the reply's body is longer than " + std::to_string(limits_.maxBodyBytes) + " bytes");
  }
  std::string& body = reply_.body;
  if (bytes.size() > body.capacity() - body.size()) {
    // Doubling keeps the copies linear; the cap bounds the room.
    ReserveExactly(body, std::min(std::max(body.size() + bytes.size(), 2 * body.capacity()),
                                  limits_.maxBodyBytes));
  }
  body.append(bytes);
}

std::size_t ReplyReader::Feed(std::string_view bytes) {
  if (state_ == State::kFailed) {
    Fail("the reply was already found broken");
  }
  std::size_t used = 0;
  // Hands the next whole line to `handle` once its LF has come; a line cut
  // short waits in line_ for the next bytes.
  const auto onLine = [&](void (ReplyReader::*handle)(std::string_view)) {
    std::string_view line;
    if (TakeLine(bytes, used, line)) {
      (this->*handle)(line);
      // Only after the handler has run, since its line may be a view of line_.
      line_.clear();
    }
  };
  // Stops as soon as the reply is complete, so bytes beyond it stay uncounted in the result.
  while (!bytes.empty() && state_ != State::kComplete) {
    switch (state_) {
      case State::kStatusLine:
        onLine(&ReplyReader::OnStatusLine);
        break;
      case State::kHeaderLines:
        onLine(&ReplyReader::OnHeaderLine);
        break;
      case State::kLengthBody:
        if (TakeCountedBody(bytes, used)) {
          state_ = State::kComplete;
        }
        break;
      case State::kCloseBody:
        AppendBody(bytes);
        used += bytes.size();
        bytes = {};
        break;
      case State::kMultipartBody:
        TakeMultipartBody(bytes, used);
        break;
      case State::kChunkSize:
        onLine(&ReplyReader::OnChunkSizeLine);
        break;
      case State::kChunkData:
        if (TakeCountedBody(bytes, used)) {
          state_ = State::kChunkDataEnd;
        }
        break;
      case State::kChunkDataEnd:
        onLine(&ReplyReader::OnChunkDataEndLine);
        break;
      case State::kTrailerLines:
        onLine(&ReplyReader::OnTrailerLine);
        break;
      case State::kComplete:  // the loop has ended
      case State::kFailed:    // Fail has thrown
        break;
    }
  }
  return used;
}

bool ReplyReader::TakeCountedBody(std::string_view& bytes, std::size_t& used) {
  // The minimum is taken in 64 bits before narrowing, so a length too large for size_t is not cut
  // to a wrong count.
  const auto n = static_cast<std::size_t>(
      std::min<std::uint64_t>(remaining_, static_cast<std::uint64_t>(bytes.size())));
  AppendBody(bytes.substr(0, n));
  bytes.remove_prefix(n);
  used += n;
  remaining_ -= n;
  return remaining_ == 0;
}

void ReplyReader::TakeMultipartBody(std::string_view& bytes, std::size_t& used) {
  const auto lf = bytes.find('\n');
  const std::size_t n = (lf == std::string_view::npos) ? bytes.size() : lf + 1;
  AppendBody(bytes.substr(0, n));
  bytes.remove_prefix(n);
  used += n;
  if (lf == std::string_view::npos) {
    return;
  }
  // The line is read back from the body, not from `bytes`, so a boundary split over several pieces
  // is still seen whole. For boundary x, the body "ab CR LF --x-- CR LF" has 11 bytes and its
  // second line starts at 4: the 6 bytes "--x-- CR" remain without the LF, and dropping the CR
  // leaves a match. The boundary lines stay in the body.
  std::string_view line(reply_.body);
  line = line.substr(partLineStart_, line.size() - 1 - partLineStart_);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  partLineStart_ = reply_.body.size();
  if (line == boundaryLine_) {
    state_ = State::kComplete;
  }
}

void ReplyReader::OnStatusLine(std::string_view line) {
  // Each status line starts a new count, so a 100 reply does not use up the final reply's header
  // allowance.
  blockBytes_ = 0;
  CountBlockBytes(lineBytes_);
  const auto space = line.find(' ');
  std::string_view field;
  if (space != std::string_view::npos) {
    field = line.substr(space + 1);
    field = field.substr(0, field.find(' '));
  }
  if (field.empty() || !std::all_of(field.begin(), field.end(), IsAsciiDigit)) {
    Fail("the reply's status line holds no status code");
  }
  const auto code = ParseDecimal(field);
  if (code && *code == 100) {
    interim_ = true;
    state_ = State::kHeaderLines;
    return;
  }
  // Code 100 is the only interim one passed over; 101 or 103 fails here like 404. A number above
  // 999, or one too long to parse, is reported as status 0 with its digits kept in the message.
  if (!code || *code < 200 || *code > 299) {
    Fail("the server answered with HTTP status " + std::string(field), HttpFailure::kStatus,
         code && *code <= 999 ? static_cast<int>(*code) : 0);
  }
  interim_ = false;
  reply_.statusCode = static_cast<int>(*code);
  state_ = State::kHeaderLines;
}

void ReplyReader::OnHeaderLine(std::string_view line) {
  CountBlockBytes(lineBytes_);
  if (line.empty()) {
    OnHeaderBlockEnd();
    return;
  }
  if (interim_) {
    return;  // the headers of a 100 reply say nothing about the final reply
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    return;  // not a header; passed over
  }
  const std::string_view name = TrimBlanks(line.substr(0, colon));
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
    if (ContainsIgnoreCase(value, "chunked")) {
      chunked_ = true;
    }
  } else if (EqualsIgnoreCase(name, "Content-Length")) {
    if (!contentLength_) {
      contentLength_ = std::string(value);
    } else if (*contentLength_ != value) {
      // Only noted here, because the length may not matter: a 204 or chunked reply ignores it.
      // Values are compared as text, so 10 and 010 conflict, while an exact repeat is accepted.
      contentLengthConflict_ = true;
    }
  } else if (EqualsIgnoreCase(name, "Content-Type")) {
    if (!reply_.contentType) {
      reply_.contentType = std::string(value);
    }
  }
}

// The order of the tests is the precedence of the framing rules: 204 has no body whatever its
// headers say, and chunked coding overrides Content-Length.
void ReplyReader::OnHeaderBlockEnd() {
  if (interim_) {
    interim_ = false;
    state_ = State::kStatusLine;
    return;
  }
  if (reply_.statusCode == 204) {
    state_ = State::kComplete;
    return;
  }
  if (chunked_) {
    state_ = State::kChunkSize;
    return;
  }
  if (contentLength_) {
    const auto length = ParseDecimal(*contentLength_);
    if (!length || contentLengthConflict_) {
      Fail("the reply's Content-Length is not one plain number");
    }
    // Completes now, since Feed enters a body state only when more bytes come and none may follow.
    if (*length == 0) {
      state_ = State::kComplete;
      return;
    }
    remaining_ = *length;
    // Room for the whole body at once, but never more than the cap, whatever
    // length the server claims.
    ReserveExactly(reply_.body, static_cast<std::size_t>(std::min<std::uint64_t>(
                                    *length, static_cast<std::uint64_t>(limits_.maxBodyBytes))));
    state_ = State::kLengthBody;
    return;
  }
  if (reply_.contentType && StartsWithIgnoreCase(TrimBlanks(*reply_.contentType), "multipart/")) {
    if (auto boundary = BoundaryParameter(*reply_.contentType)) {
      boundaryLine_ = "--" + *boundary + "--";
      partLineStart_ = 0;
      state_ = State::kMultipartBody;
      return;
    }
  }
  state_ = State::kCloseBody;
}

void ReplyReader::OnChunkSizeLine(std::string_view line) {
  std::uint64_t size = 0;
  std::size_t i = 0;
  for (; i < line.size() && HexDigitValue(line[i]) >= 0; ++i) {
    // Another digit shifts the size by four bits, so its top four must still be zero. Sixteen
    // significant digits fit, a seventeenth does not.
    if (size > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
      Fail("a chunk size of the reply's body does not fit in 64 bits");
    }
    size = (size << 4) | static_cast<std::uint64_t>(HexDigitValue(line[i]));
  }
  std::string_view rest = line.substr(i);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  // At least one digit is needed, and only blanks or an extension after a semicolon may follow:
  // "1A;x=1" means 26 bytes.
  if (i == 0 || !(rest.empty() || rest.front() == ';')) {
    Fail("a chunk size line of the reply's body is malformed");
  }
  if (size == 0) {
    // The trailer block gets a header-sized allowance of its own.
    blockBytes_ = 0;
    state_ = State::kTrailerLines;
    return;
  }
  // Refuses an oversized chunk on its announced size, before any of its data is taken.
  if (size > limits_.maxBodyBytes - reply_.body.size()) {
    Fail("the reply's body is longer than " + std::to_string(limits_.maxBodyBytes) + " bytes");
  }
  remaining_ = size;
  state_ = State::kChunkData;
}

void ReplyReader::OnChunkDataEndLine(std::string_view line) {
  // After the counted data only the line end may remain. Size 5 followed by "hello!" leaves "!"
  // here and fails.
  if (!line.empty()) {
    Fail("a chunk of the reply's body is longer than its size says");
  }
  state_ = State::kChunkSize;
}

void ReplyReader::OnTrailerLine(std::string_view line) {
  // Trailer fields are read and dropped; only their size counts.
  CountBlockBytes(lineBytes_);
  if (line.empty()) {
    state_ = State::kComplete;
  }
}

void ReplyReader::End() {
  switch (state_) {
    case State::kStatusLine:
    case State::kHeaderLines:
      // Nothing counted and nothing pending means that not one byte came. After a 100 reply the
      // count is still above zero, so the second message is used.
      Fail(blockBytes_ == 0 && line_.empty()
               ? "the connection ended before the server answered"
               : "the connection ended before the reply's header was complete");
    case State::kChunkSize:
    case State::kChunkData:
    case State::kChunkDataEnd:
      Fail("the connection ended before the last chunk of the reply's body");
    case State::kFailed:
      Fail("the reply was already found broken");
    case State::kLengthBody:
    case State::kCloseBody:
    case State::kMultipartBody:
    // The last chunk has already come, so the body is whole even when the trailer is cut short.
    case State::kTrailerLines:
    case State::kComplete:
      line_.clear();
      state_ = State::kComplete;
      break;
  }
}

HttpReply ReplyReader::TakeReply() {
  // A call too early is a mistake in the calling code, hence logic_error and not HttpError; the
  // reader's state is left as it was.
  if (state_ != State::kComplete) {
    throw std::logic_error("ReplyReader::TakeReply before the reply is complete");
  }
  return std::move(reply_);
}

}  // namespace lanxitong
