// The reply reader fed arbitrary bytes in arbitrary pieces: the outcome (the
// reply, or the failure and its message) must not depend on where the pieces
// split; Feed takes every byte it is given until the reply is complete and
// none after; the reply keeps within the limits; and the memory the reader
// holds never grows past what the limits allow, however long the input.
//
// Input: a byte choosing small limits (or the product's own), three bytes for
// the limits, a byte for the number of split points and two bytes for each,
// then the bytes of the connection.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "query/http/ReplyReader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANXITONG_FUZZ_HEAP_BYTES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LANXITONG_FUZZ_HEAP_BYTES 1
#endif

#if defined(LANXITONG_FUZZ_HEAP_BYTES)
// The bytes the program holds from the heap right now (AddressSanitizer's
// count; no fuzzer activity runs while the target does).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using lanxitong::fuzz::Check;

struct Outcome {
  bool failed = false;
  std::string error;
  std::size_t used = 0;            // bytes Feed took
  bool completeBeforeEnd = false;  // complete without the end of the connection
  lanxitong::HttpReply reply;

  bool operator==(const Outcome& o) const {
    return failed == o.failed && error == o.error && used == o.used &&
           completeBeforeEnd == o.completeBeforeEnd && reply.statusCode == o.reply.statusCode &&
           reply.contentType == o.reply.contentType && reply.body == o.reply.body;
  }
};

// What the reader may hold at most: the unfinished line and the values kept
// from header lines (each at most a line), and the body; strings may hold up
// to twice what they grew to.
[[maybe_unused]] std::size_t HeapBound(const lanxitong::HttpLimits& limits) {
  return 2 * (limits.maxBodyBytes + 4 * (limits.maxLineBytes + 64)) + 1024;
}

// Feeds `bytes` split before each of `cuts` (ascending), then ends the
// connection.
Outcome Run(std::string_view bytes, const std::vector<std::size_t>& cuts,
            const lanxitong::HttpLimits& limits, bool checkHeap) {
  Outcome outcome;
#if defined(LANXITONG_FUZZ_HEAP_BYTES)
  const std::size_t heapBefore = __sanitizer_get_current_allocated_bytes();
#else
  (void)checkHeap;
#endif
  lanxitong::ReplyReader reader(limits);
  const auto checkHeld = [&] {
#if defined(LANXITONG_FUZZ_HEAP_BYTES)
    if (checkHeap) {
      const std::size_t now = __sanitizer_get_current_allocated_bytes();
      Check(now <= heapBefore || now - heapBefore <= HeapBound(limits));
    }
#endif
  };

  try {
    std::size_t at = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : bytes.size();
      const std::string_view piece = bytes.substr(at, to - at);
      at = to;
      const bool wasComplete = reader.Complete();
      const std::size_t n = reader.Feed(piece);
      checkHeld();
      Check(n <= piece.size());
      if (wasComplete) Check(n == 0);
      if (n < piece.size()) Check(reader.Complete());
      outcome.used += n;
    }
    outcome.completeBeforeEnd = reader.Complete();
    reader.End();
    checkHeld();
    Check(reader.Complete());
    outcome.reply = reader.TakeReply();
  } catch (const lanxitong::HttpError& error) {
    outcome.failed = true;
    outcome.error = error.what();
    outcome.used = 0;
    outcome.completeBeforeEnd = false;
    // A failed reader stays failed.
    bool again = false;
    try {
      reader.Feed("x");
    } catch (const lanxitong::HttpError&) {
      again = true;
    }
    Check(again);
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lanxitong::fuzz::Input input(data, size);
  lanxitong::HttpLimits limits;
  const bool small = input.Byte() % 4 != 0;
  const std::uint8_t line = input.Byte(), header = input.Byte(), body = input.Byte();
  if (small) {
    limits.maxLineBytes = 1 + std::size_t{line} * 2;
    limits.maxHeaderBytes = 1 + std::size_t{header} * 16;
    limits.maxBodyBytes = std::size_t{body} * 8;
  }
  std::vector<std::size_t> marks(input.Byte() % 8);
  for (auto& mark : marks) mark = input.Byte() | std::size_t{input.Byte()} << 8;
  std::string bytes;
  while (!input.Empty()) bytes += static_cast<char>(input.Byte());

  // Split points within the bytes, ascending.
  for (auto& mark : marks) mark %= bytes.size() + 1;
  std::sort(marks.begin(), marks.end());

  const Outcome whole = Run(bytes, {}, limits, small);
  if (!whole.failed) {
    const lanxitong::HttpReply& reply = whole.reply;
    Check(reply.statusCode >= 200 && reply.statusCode <= 299);
    Check(reply.body.size() <= limits.maxBodyBytes);
    Check(!reply.contentType || reply.contentType->size() <= limits.maxLineBytes);
    if (reply.statusCode == 204) Check(reply.body.empty());
    Check(whole.used <= bytes.size());
  }
  Check(Run(bytes, marks, limits, small) == whole);

  // One byte at a time (every few bytes for long inputs, to keep runs quick).
  std::vector<std::size_t> every;
  const std::size_t step = bytes.size() <= 4096 ? 1 : 7;
  for (std::size_t at = step; at < bytes.size(); at += step) every.push_back(at);
  Check(Run(bytes, every, limits, small) == whole);
  return 0;
}
