// The reply reader, case by case: the bytes of a reply, whether the connection
// ends after them, and what the reader must make of them. Every case is run
// with the bytes in one piece, one byte at a time and in random pieces.
#include "query/http/ReplyReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lanxitong {
namespace {

// Small bounds so that the limit cases stay short.
HttpLimits SmallLimits() {
  // The limit cases below are counted out against these three numbers, so changing one means
  // recounting the cases.
  HttpLimits limits;
  // A line counts its CR but not its LF. "HTTP/1.1 200 " is 13 bytes; with 26 letters and the CR
  // that makes 40 and passes, with 27 letters it makes 41 and fails.
  limits.maxLineBytes = 40;
  // A block counts whole lines with their ends and the empty line. HeaderBlockAtLimit is 17 + 33 +
  // 33 + 35 + 2 = 120; one more letter fails. Interim blocks are counted separately: 103 and 97
  // bytes pass although together they exceed 120. In TrailerBlockOverLimit each line is short
  // enough, but three of 40 bytes and the empty line make 122.
  limits.maxHeaderBytes = 120;
  // Applies to bytes received, not to the length declared: a declared 99999 followed by three
  // bytes and a close is still a page. A chunk is refused at its size line, before its data: hex
  // 20 and 21 are 32 + 33 = 65, one over.
  limits.maxBodyBytes = 64;
  return limits;
}

// An unset contentType means no such header came; an empty string means the header came with no
// value. EmptyContentType depends on the difference.
struct Expected {
  int status = 200;
  std::optional<std::string> contentType;
  std::string body;
};

struct ReaderCase {
  // Used as the test's name suffix, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A std::string because some replies hold NUL bytes. Those are built with an explicit length, as
  // in BinaryBodyToClose: 19 bytes of header and 4 of body make 23.
  std::string reply;
  bool closed;                      // the connection ends after the bytes
  std::optional<Expected> outcome;  // nothing: a failure
  std::size_t unused = 0;           // trailing bytes that are not part of the reply
  // The reader's ordinary limits unless the case passes SmallLimits().
  HttpLimits limits = {};
};

// By default expects that no Content-Type was reported. Cases with another status pass {} for the
// type to keep it unset.
Expected Page(std::string body, std::optional<std::string> type = std::nullopt, int status = 200) {
  return Expected{status, std::move(type), std::move(body)};
}

constexpr std::nullopt_t kFails = std::nullopt;
// Names for the bare bool in the table. In a kOpen case End() is never called, so a success there
// shows the reader recognised the end of the reply by itself.
constexpr bool kClosed = true;
constexpr bool kOpen = false;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Several cases fix which framing wins when more than one applies. A 204 has no body whatever its
// Content-Length; chunked beats Content-Length, even a malformed one; Content-Length beats a
// multipart boundary, so MultipartWithLength stops after 9 bytes, two beyond the closing line; a
// boundary beats reading to the close, which is left for replies with none of these.
const std::vector<ReaderCase>& Cases() {
  // A close means different things by stage. Before the header's empty line it is a failure. In a
  // body framed by length, boundary or the close itself, what has come is the page, even if short.
  // A chunked body fails unless the zero-size chunk line was read; after that, missing trailers do
  // no harm. Interim 100 replies are dropped with their headers, but a close straight after one is
  // a failure, since no final reply came.
  static const std::vector<ReaderCase> cases = {
      // Status line and status classes.
      {"ContentLengthBody", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", kOpen,
       Page("hello")},
      {"BareLfLineEnds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", kOpen, Page("hi")},
      {"CrInsideLineKept", "HTTP/1.1 200 OK\r\nContent-Type: a\rb\r\n\r\n", kClosed,
       Page("", "a\rb")},
      {"StatusWithoutReason", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx", kOpen, Page("x")},
      {"AnyFirstField", "ICY 201 Created\r\n\r\nbody", kClosed, Page("body", {}, 201)},
      {"Status299", "HTTP/1.1 299 Whatever\r\nContent-Length: 0\r\n\r\n", kOpen, Page("", {}, 299)},
      {"Status206", "HTTP/1.1 206 Partial\r\nContent-Length: 1\r\n\r\nx", kOpen,
       Page("x", {}, 206)},
      {"LeadingZeroStatus", "HTTP/1.1 0200 OK\r\nContent-Length: 0\r\n\r\n", kOpen, Page("")},
      {"Status199", "HTTP/1.1 199 Odd\r\n\r\n", kOpen, kFails},
      {"Status101", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", kOpen, kFails},
      {"Status300", "HTTP/1.1 300 Multiple Choices\r\n\r\n", kOpen, kFails},
      {"Status301", "HTTP/1.1 301 Moved\r\nLocation: /a\r\n\r\n", kOpen, kFails},
      {"Status302", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/\r\n\r\n", kOpen, kFails},
      {"Status302NoLocation", "HTTP/1.1 302 Found\r\n\r\n", kOpen, kFails},
      {"Status303", "HTTP/1.1 303 See Other\r\nLocation: /b\r\n\r\n", kOpen, kFails},
      {"Status304", "HTTP/1.1 304 Not Modified\r\n\r\n", kOpen, kFails},
      {"Status307", "HTTP/1.1 307 Temporary\r\nLocation: /c\r\n\r\n", kOpen, kFails},
      {"Status308", "HTTP/1.1 308 Permanent\r\nLocation: /d\r\n\r\n", kOpen, kFails},
      {"Status401", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n", kOpen, kFails},
      {"Status404WithPage", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\npage", kOpen,
       kFails},
      {"Status407", "HTTP/1.1 407 Proxy Auth\r\n\r\n", kOpen, kFails},
      {"Status500", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", kOpen, kFails},
      {"Status503", "HTTP/1.1 503 Busy\r\n\r\n", kOpen, kFails},
      {"Status600", "HTTP/1.1 600 X\r\n\r\n", kOpen, kFails},
      {"HugeStatus", "HTTP/1.1 99999999999999999999999 X\r\n\r\n", kOpen, kFails},
      {"NoStatusCode", "HTTP/1.1 OK\r\n\r\n", kOpen, kFails},
      {"OnlyVersion", "HTTP/1.1\r\n\r\n", kOpen, kFails},
      {"EmptyStatusLine", "\r\nHTTP/1.1 200 OK\r\n\r\n", kOpen, kFails},
      {"LettersInCode", "HTTP/1.1 2OO OK\r\n\r\n", kOpen, kFails},
      {"SignedCode", "HTTP/1.1 +200 OK\r\n\r\n", kOpen, kFails},
      {"CodeWithSuffix", "HTTP/1.1 200OK\r\n\r\n", kOpen, kFails},
      {"TwoSpacesBeforeCode", "HTTP/1.1  200 OK\r\n\r\n", kOpen, kFails},
      {"NoHttpAtAll", "<html>hello</html>\r\n", kClosed, kFails},

      // Interim replies.
      {"ContinueThen200",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", kOpen,
       Page("ok")},
      {"TwoContinuesThen200",
       "HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
       "HTTP/1.1 200 OK\r\n\r\nrest",
       kClosed, Page("rest")},
      {"ContinueHeadersDropped",
       "HTTP/1.1 100 Continue\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\n"
       "HTTP/1.1 200 OK\r\n\r\nabc",
       kClosed, Page("abc")},
      {"ContinueThen404", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n", kOpen,
       kFails},
      {"ContinueThenClose", "HTTP/1.1 100 Continue\r\n\r\n", kClosed, kFails},

      // Header lines.
      {"ContentTypeKept", "HTTP/1.1 200 OK\r\ncontent-TYPE:   text/html; charset=GBK  \r\n\r\n",
       kClosed, Page("", "text/html; charset=GBK")},
      {"FirstContentTypeWins",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Type: text/html\r\n\r\n", kClosed,
       Page("", "text/plain")},
      {"EmptyContentType", "HTTP/1.1 200 OK\r\nContent-Type:\r\n\r\nx", kClosed, Page("x", "")},
      {"LineWithoutColonPassedOver", "HTTP/1.1 200 OK\r\nnonsense\r\nContent-Length: 1\r\n\r\nxy",
       kOpen, Page("x"), 1},
      {"NoCompressionUndone",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n" +
           std::string("\x1f\x8b\x08\x00", 4),
       kOpen, Page(std::string("\x1f\x8b\x08\x00", 4))},

      // Content-Length framing.
      {"BytesAfterBodyUnused", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", kOpen,
       Page("abc"), 3},
      {"ZeroLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nignored", kOpen, Page(""), 7},
      {"ShortBodyThenClose", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Repeat('a', 600),
       kClosed, Page(Repeat('a', 600))},
      {"NoBodyThenClose", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", kClosed, Page("")},
      {"LengthWithSpaces", "HTTP/1.1 200 OK\r\nContent-Length:\t 2 \r\n\r\nab", kOpen, Page("ab")},
      {"SameLengthTwice", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab",
       kOpen, Page("ab")},
      {"DifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
       kOpen, kFails},
      {"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc", kClosed, kFails},
      {"NonNumericLength", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nabc", kClosed, kFails},
      {"LengthWithSuffix", "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nabc", kClosed, kFails},
      {"EmptyLength", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nabc", kClosed, kFails},
      {"LengthListed", "HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc", kClosed, kFails},
      {"LengthOver64Bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\nab",
       kClosed, kFails},
      {"Status204NoBodyRead", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", kOpen,
       Page("", {}, 204), 5},

      // Body to the close.
      {"BodyToClose", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it\r\n\r\nand more",
       kClosed, Page("all of it\r\n\r\nand more")},
      {"EmptyBodyToClose", "HTTP/1.1 200 OK\r\n\r\n", kClosed, Page("")},
      {"BinaryBodyToClose", std::string("HTTP/1.1 200 OK\r\n\r\n\0\xff\n\r", 23), kClosed,
       Page(std::string("\0\xff\n\r", 4))},

      // Chunked framing.
      {"Chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\n\r\n",
       kOpen, Page("hello world")},
      {"ChunkedAnyCase",
       "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, ChUnKeD\r\n\r\n2\r\nab\r\n0\r\n\r\n", kOpen,
       Page("ab")},
      {"ChunkedBareLf", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n2\nab\n0\n\n", kOpen,
       Page("ab")},
      {"ChunkedHexSizes",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0000\r\n\r\n",
       kOpen, Page("0123456789abcdefghijk")},
      {"ChunkExtensions",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3;name=value\r\nabc\r\n2 ; x=\"y;z\"\r\nde\r\n0;last\r\n\r\n",
       kOpen, Page("abcde")},
      {"ChunkedTrailersDropped",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3\r\nabc\r\n0\r\nContent-Type: text/evil\r\nX-Checksum: 1\r\n\r\nafter",
       kOpen, Page("abc"), 5},
      {"ChunkedBeatsLength",
       "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\n",
       kOpen, Page("abc")},
      {"ChunkedIgnoresBadLength",
       "HTTP/1.1 200 OK\r\nContent-Length: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", kOpen,
       Page("")},
      {"ChunkedCloseInTrailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-A: 1\r\n", kClosed,
       Page("ab")},
      {"ChunkedCloseAfterLastChunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n", kClosed,
       Page("ab")},
      {"ChunkedCutBeforeSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", kClosed,
       kFails},
      {"ChunkedCutInSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1",
       kClosed, kFails},
      {"ChunkedCutInData", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", kClosed,
       kFails},
      {"ChunkedCutAfterData", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab",
       kClosed, kFails},
      {"ChunkedCutBeforeLast", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n",
       kClosed, kFails},
      {"ChunkTooLongForSize",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", kOpen, kFails},
      {"ChunkSizeNotHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", kOpen,
       kFails},
      {"ChunkSizeEmpty", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", kOpen,
       kFails},
      {"ChunkSizeSigned", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-2\r\nab\r\n",
       kOpen, kFails},
      {"ChunkSizeOver64Bits",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", kOpen, kFails},
      {"ChunkSizeAt64Bits",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\n", kOpen, kFails},

      // Multipart bodies end at the closing boundary line, which is kept.
      {"MultipartEndsAtBoundary",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=XyZ\r\n\r\n"
       "--XyZ\r\nContent-Type: text/plain\r\n\r\npart\r\n--XyZ--\r\nepilogue",
       kOpen,
       Page("--XyZ\r\nContent-Type: text/plain\r\n\r\npart\r\n--XyZ--\r\n",
            "multipart/mixed; boundary=XyZ"),
       8},
      {"MultipartQuotedBoundary",
       "HTTP/1.1 200 OK\r\nContent-Type: Multipart/Related; type=\"a;b\"; boundary=\"a b\"\r\n\r\n"
       "--a b\nx\n--a b-- \n--a b--\nrest",
       kOpen,
       Page("--a b\nx\n--a b-- \n--a b--\n", "Multipart/Related; type=\"a;b\"; boundary=\"a b\""),
       4},
      {"MultipartBoundaryFirstLine",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed;boundary=b\r\n\r\n--b--\r\nmore", kOpen,
       Page("--b--\r\n", "multipart/mixed;boundary=b"), 4},
      {"MultipartClosedEarly",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\npart", kClosed,
       Page("--b\r\npart", "multipart/mixed; boundary=b")},
      {"MultipartWithoutBoundaryRunsToClose",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed\r\n\r\n----\r\nmore", kClosed,
       Page("----\r\nmore", "multipart/mixed")},
      {"MultipartWithLength",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=b\r\nContent-Length: 9\r\n\r\n"
       "--b--\r\nabc",
       kOpen, Page("--b--\r\nab", "multipart/mixed; boundary=b"), 1},

      // The connection ends before the header is complete.
      {"CloseWithoutAnswer", "", kClosed, kFails},
      {"CloseInStatusLine", "HTTP/1.1 20", kClosed, kFails},
      {"CloseAfterStatusLine", "HTTP/1.1 200 OK\r\n", kClosed, kFails},
      {"CloseInHeaderLines", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Ty", kClosed, kFails},
      {"CloseBeforeEmptyLine", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", kClosed, kFails},

      // Limits (40-byte lines, 120-byte header blocks, 64-byte bodies).
      {"StatusLineAtLimit", "HTTP/1.1 200 " + Repeat('k', 26) + "\r\n\r\n", kClosed, Page(""), 0,
       SmallLimits()},
      {"StatusLineOverLimit", "HTTP/1.1 200 " + Repeat('k', 27) + "\r\n\r\n", kClosed, kFails, 0,
       SmallLimits()},
      {"UnendedLineOverLimit", "HTTP/1.1 200 " + Repeat('k', 100), kOpen, kFails, 0, SmallLimits()},
      {"HeaderLineOverLimit", "HTTP/1.1 200 OK\r\nX-Long: " + Repeat('v', 32) + "\r\n\r\n", kClosed,
       kFails, 0, SmallLimits()},
      {"HeaderBlockAtLimit",
       "HTTP/1.1 200 OK\r\n" + Repeat('a', 30) + ":\r\n" + Repeat('b', 30) + ":\r\n" +
           Repeat('c', 32) + ":\r\n\r\n",
       kClosed, Page(""), 0, SmallLimits()},
      {"HeaderBlockOverLimit",
       "HTTP/1.1 200 OK\r\n" + Repeat('a', 30) + ":\r\n" + Repeat('b', 30) + ":\r\n" +
           Repeat('c', 33) + ":\r\n\r\n",
       kClosed, kFails, 0, SmallLimits()},
      {"InterimBlocksCountedApart",
       "HTTP/1.1 100 Continue\r\n" + Repeat('a', 36) + ":\r\n" + Repeat('b', 36) +
           ":\r\n\r\nHTTP/1.1 200 OK\r\n" + Repeat('c', 36) + ":\r\n" + Repeat('d', 36) +
           ":\r\n\r\n",
       kClosed, Page(""), 0, SmallLimits()},
      {"ChunkSizeLineOverLimit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + Repeat('e', 39) + "\r\n", kOpen,
       kFails, 0, SmallLimits()},
      {"TrailerBlockOverLimit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + Repeat('t', 38) + "\r\n" +
           Repeat('t', 38) + "\r\n" + Repeat('t', 38) + "\r\n\r\n",
       kOpen, kFails, 0, SmallLimits()},
      {"LengthBodyAtLimit", "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + Repeat('x', 64),
       kOpen, Page(Repeat('x', 64)), 0, SmallLimits()},
      {"LengthBodyOverLimit", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n" + Repeat('x', 65),
       kOpen, kFails, 0, SmallLimits()},
      {"DeclaredOverLimitButShort", "HTTP/1.1 200 OK\r\nContent-Length: 99999\r\n\r\nabc", kClosed,
       Page("abc"), 0, SmallLimits()},
      {"CloseBodyAtLimit", "HTTP/1.1 200 OK\r\n\r\n" + Repeat('x', 64), kClosed,
       Page(Repeat('x', 64)), 0, SmallLimits()},
      {"CloseBodyOverLimit", "HTTP/1.1 200 OK\r\n\r\n" + Repeat('x', 65), kClosed, kFails, 0,
       SmallLimits()},
      {"ChunkedBodyAtLimit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + Repeat('x', 32) +
           "\r\n20\r\n" + Repeat('y', 32) + "\r\n0\r\n\r\n",
       kOpen, Page(Repeat('x', 32) + Repeat('y', 32)), 0, SmallLimits()},
      {"ChunkedBodyOverLimit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + Repeat('x', 32) +
           "\r\n21\r\n",
       kOpen, kFails, 0, SmallLimits()},
      {"MultipartBodyOverLimit",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/x; boundary=b\r\n\r\n" + Repeat('m', 65) +
           "\r\n--b--\r\n",
       kOpen, kFails, 0, SmallLimits()},
  };
  // The table lives in a function-local static, so the reference stays valid after the call.
  return cases;
}

// How the bytes of a case reach the reader.
enum class Split { kWhole, kByteByByte, kRandom };

// What one run of the reader gave. A run can end neither failed nor complete: the reader is then
// still waiting for bytes. The reply is filled only when complete is true.
struct Outcome {
  bool failed = false;
  std::string error;
  bool complete = false;
  // Sum of what Feed() accepted, leaving out bytes that came after the end of the reply.
  std::size_t used = 0;
  HttpReply reply;
};

// Feeds one case to a fresh reader in pieces of the chosen size, ends the connection if the case
// says so, and records the result. An HttpError from any step becomes a failed outcome, so the
// caller need not know which step noticed the fault.
Outcome Read(const ReaderCase& c, Split split, unsigned seed) {
  Outcome outcome;
  ReplyReader reader(c.limits);
  std::mt19937 random(seed);
  try {
    std::string_view rest = c.reply;
    while (!rest.empty()) {
      std::size_t n = rest.size();
      if (split == Split::kByteByByte) {
        n = 1;
      } else if (split == Split::kRandom) {
        // At least 1, or the loop would not advance, and at most what is left. Pieces of up to 17
        // bytes let cuts fall inside line ends, chunk sizes and boundaries. The same seed gives
        // the same cuts with the same standard library, so a reported seed can be run again.
        n = std::uniform_int_distribution<std::size_t>(
            1, std::min<std::size_t>(rest.size(), 17))(random);
      }
      const std::size_t used = reader.Feed(rest.substr(0, n));
      EXPECT_LE(used, n);
      // The reader may hand bytes back only when the reply has ended; otherwise it must keep them
      // itself, because they are not offered again.
      if (used < n) {
        EXPECT_TRUE(reader.Complete()) << "bytes left over before the reply was complete";
      }
      outcome.used += used;
      // Drops the whole piece, not just the part used. Once the reply is complete Feed() takes 0
      // bytes, so moving on by the used count would loop forever on trailing bytes.
      rest.remove_prefix(n);
    }
    // With an empty reply the loop above does not run at all, and this call alone has to report
    // the failure, as in CloseWithoutAnswer.
    if (c.closed) {
      reader.End();
    }
    outcome.complete = reader.Complete();
    // The reply is taken only from a complete reader; a waiting one leaves the default HttpReply
    // in place.
    if (outcome.complete) {
      outcome.reply = reader.TakeReply();
    }
  } catch (const HttpError& error) {
    outcome.failed = true;
    outcome.error = error.what();
  }
  return outcome;
}

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReplyReaderCase : public testing::TestWithParam<ReaderCase> {};

// One expectation has to hold for every way of cutting the bytes. A parser that looks for a line
// end or a boundary within a single piece would pass with the whole reply and fail in the other
// splits.
TEST_P(ReplyReaderCase, SameOutcomeHoweverTheBytesArriveSplit) {
  const ReaderCase& c = GetParam();
  for (const Split split : {Split::kWhole, Split::kByteByByte, Split::kRandom}) {
    // The seed matters only for random cuts, so each case runs ten times: once whole, once byte by
    // byte and eight times at random.
    for (unsigned seed = 0; seed < (split == Split::kRandom ? 8u : 1u); ++seed) {
      // Adds the split and seed to any failure message below, which is what is needed to repeat
      // that run.
      SCOPED_TRACE(testing::Message() << "split " << static_cast<int>(split) << " seed " << seed);
      const Outcome outcome = Read(c, split, seed);
      if (!c.outcome) {
        EXPECT_TRUE(outcome.failed) << "expected a failure";
        // When an open case that should fail did not, this tells a reader that wrongly accepted
        // the reply from one that is merely waiting for more.
        if (!c.closed && !outcome.failed) {
          EXPECT_FALSE(outcome.complete);
        }
        // The checks below read c.outcome, which is empty for a failure case.
        continue;
      }
      // These two stop the test at once, since the reply's fields mean nothing after a failure or
      // before completion.
      ASSERT_FALSE(outcome.failed) << outcome.error;
      ASSERT_TRUE(outcome.complete) << "the reply is not complete";
      EXPECT_EQ(outcome.reply.statusCode, c.outcome->status);
      EXPECT_EQ(outcome.reply.contentType, c.outcome->contentType);
      EXPECT_EQ(outcome.reply.body, c.outcome->body);
      // Checks where the reply ended, not only what it held. In BytesAfterBodyUnused three of the
      // six bytes after the header must be left, in one piece or one at a time.
      EXPECT_EQ(outcome.used, c.reply.size() - c.unused);
    }
  }
}

// The names come from the table, so a single case can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyReaderCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                           return std::string(info.param.name);
                         });

// Failures that only show when the reader waits: a cut-short reply whose
// connection has not ended is not complete, and not failed either.
TEST(ReplyReader, WaitsForMoreWhileTheConnectionIsOpen) {
  // One reply for each way of being unfinished: too few bytes for the length, a body that runs to
  // the close, no zero-size chunk yet, an interim reply only, and a closing boundary without its
  // line end. The last must wait because further bytes could still make it a different line.
  for (const std::string reply : {
           "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
           "HTTP/1.1 200 OK\r\n\r\nto the close",
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
           "HTTP/1.1 100 Continue\r\n\r\n",
           "HTTP/1.1 200 OK\r\nContent-Type: multipart/x; boundary=b\r\n\r\n--b--",
       }) {
    ReplyReader reader;
    // All bytes are taken although the reply is unfinished, so the caller never has to send any of
    // them twice.
    EXPECT_EQ(reader.Feed(reply), reply.size()) << reply;
    EXPECT_FALSE(reader.Complete()) << reply;
  }
}

// The first call fails on the status line alone, without waiting for the header to end. After that
// a perfectly good reply must not revive the reader, and End() must not turn the failure into a
// finished reply.
TEST(ReplyReader, StaysFailedAfterAFailure) {
  ReplyReader reader;
  EXPECT_THROW(reader.Feed("HTTP/1.1 500 Oops\r\n"), HttpError);
  EXPECT_THROW(reader.Feed("HTTP/1.1 200 OK\r\n\r\n"), HttpError);
  EXPECT_THROW(reader.End(), HttpError);
  EXPECT_FALSE(reader.Complete());
}

TEST(ReplyReader, FeedAfterCompleteTakesNothing) {
  ReplyReader reader;
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx";
  EXPECT_EQ(reader.Feed(reply), reply.size());
  ASSERT_TRUE(reader.Complete());
  // Returns 0 and leaves the body alone; the next line checks that "more" was not appended to it.
  EXPECT_EQ(reader.Feed("more"), 0u);
  EXPECT_EQ(reader.TakeReply().body, "x");
}

// A declared length far beyond the body limit must neither be reserved nor
// trusted: the reader holds only what came.
TEST(ReplyReader, HugeDeclaredLengthReservesOnlyUpToTheLimit) {
  HttpLimits limits;
  limits.maxBodyBytes = 1024;
  ReplyReader reader(limits);
  // The declared length is 2^64 - 1, the largest that fits 64 bits. It parses, so the case reaches
  // the reservation; one more would be refused as a number, as in LengthOver64Bits.
  reader.Feed("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\nabc");
  // The close turns the three bytes that came into the whole body.
  reader.End();
  const HttpReply reply = reader.TakeReply();
  EXPECT_EQ(reply.body, "abc");
  // Looser than the 1024-byte limit, to allow for a string that rounds its capacity up, yet far
  // below anything sized by the declared length.
  EXPECT_LE(reply.body.capacity(), 4096u);
}

// A body with no length given grows as it comes, several times over for a
// large one; every byte must survive each move, and the room never exceeds
// the limit, here exactly the body's size.
TEST(ReplyReader, LargeBodiesWithoutLengthGrowWithinTheLimit) {
  // 5 MiB, 5,242,880 bytes, enough to force the buffer to grow repeatedly when no length announces
  // the size.
  std::string body(5u << 20, '\0');
  // The pattern repeats only every 251 bytes, a prime, so data moved by a power of two lands on
  // different values and the comparison notices it.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Gives 52 chunks of 100000 bytes, written as 186a0, and a last one of 42880, written as a780;
  // substr() shortens the last by itself.
  for (std::size_t at = 0; at < body.size(); at += 100000) {
    const std::string chunk = body.substr(at, 100000);
    // Room to spare: a 64-bit size needs at most 16 hex digits, then CR, LF and the terminating
    // NUL.
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    chunked += size + chunk + "\r\n";
  }
  chunked += "0\r\n\r\n";
  // The same body framed in the two ways that give no total in advance, by the close and by
  // chunks.
  for (const std::string& reply : {"HTTP/1.1 200 OK\r\n\r\n" + body, chunked}) {
    HttpLimits limits;
    // With no slack, a buffer that simply doubled would pass the limit, and a reader that counted
    // one byte too many would refuse the body.
    limits.maxBodyBytes = body.size();
    ReplyReader reader(limits);
    // Pieces of 65536 bytes do not line up with the chunks, so sizes and data are cut at changing
    // places. The last substr() is shorter.
    for (std::size_t at = 0; at < reply.size() && !reader.Complete(); at += 65536) {
      reader.Feed(std::string_view(reply).substr(at, 65536));
    }
    // The first reply becomes complete only here. The chunked one already is, and the call must
    // leave it unchanged.
    reader.End();
    const HttpReply taken = reader.TakeReply();
    EXPECT_TRUE(taken.body == body);
    // Checks the memory held, not just the length: growth has to be capped at the limit.
    EXPECT_LE(taken.body.capacity(), limits.maxBodyBytes);
  }
}

}  // namespace
}  // namespace lanxitong
