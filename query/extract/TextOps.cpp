#include "query/extract/TextOps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "query/extract/TextOpsDetail.h"
#include "text/Utf8.h"

namespace lanxitong {

namespace detail {

constexpr std::size_t npos = std::u16string_view::npos;

std::u16string_view CutView(std::u16string_view text, long long start, long long count) {
  if (count <= 0) return {};
  if (start < 1) start = 1;
  const std::size_t index = static_cast<std::size_t>(start) - 1;
  if (index >= text.size()) return {};
  const std::size_t room = text.size() - index;
  const std::size_t take =
      static_cast<unsigned long long>(count) < room ? static_cast<std::size_t>(count) : room;
  return text.substr(index, take);
}

std::u16string ReplaceAllFrom(std::u16string_view text, std::u16string_view oldText,
                              std::u16string_view newText, std::size_t first) {
  // The answer is allocated once, at its size: a large page must not be copied
  // again and again while the answer grows. When it grows, the occurrences
  // are counted first.
  std::size_t room = text.size();
  if (newText.size() > oldText.size()) {
    std::size_t occurrences = 0;
    for (std::size_t k = first; k != npos; k = text.find(oldText, k + oldText.size())) {
      ++occurrences;
    }
    room += occurrences * (newText.size() - oldText.size());
  }
  std::u16string out;
  out.reserve(room);
  std::size_t copied = 0;
  for (std::size_t k = first; k != npos; k = text.find(oldText, copied)) {
    out.append(text.substr(copied, k - copied));
    out.append(newText);
    copied = k + oldText.size();
  }
  out.append(text.substr(copied));
  return out;
}

namespace {

constexpr char kTagPattern[] = "<(.[^>]*)>";

// The tag pattern, compiled once per process, and JIT-compiled where the
// machine allows it. Shared read-only by all threads.
class TagPattern {
 public:
  TagPattern() {
    pcre2_compile_context_8* context = pcre2_compile_context_create_8(nullptr);
    if (context == nullptr) throw std::bad_alloc();
    pcre2_set_newline_8(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(kTagPattern), PCRE2_ZERO_TERMINATED,
                            PCRE2_UTF, &error, &errorOffset, context);
    pcre2_compile_context_free_8(context);
    if (code_ == nullptr) {
      // The pattern is fixed and valid: only memory can run out here.
      if (error == PCRE2_ERROR_NOMEMORY || error == PCRE2_ERROR_HEAPLIMIT) throw std::bad_alloc();
      PCRE2_UCHAR8 message[256];
      pcre2_get_error_message_8(error, message, sizeof message);
      throw std::logic_error(std::string("tag pattern: ") + reinterpret_cast<char*>(message));
    }
    // Without the JIT (unsupported machine, or no executable memory) the
    // interpreter gives the same answers.
    jit_ = pcre2_jit_compile_8(code_, PCRE2_JIT_COMPLETE) == 0;
  }
  TagPattern(const TagPattern&) = delete;
  TagPattern& operator=(const TagPattern&) = delete;
  ~TagPattern() { pcre2_code_free_8(code_); }

  const pcre2_code_8* code() const { return code_; }
  bool jit() const { return jit_; }

 private:
  pcre2_code_8* code_ = nullptr;
  bool jit_ = false;
};

const TagPattern& Pattern() {
  static const TagPattern pattern;
  return pattern;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data_8* data) const { pcre2_match_data_free_8(data); }
};

// The position after the last ">" of the UTF-8 text, 0 when it has none.
std::size_t EndOfLastCloser(const char* text, std::size_t length) {
#if defined(__GLIBC__)
  const void* found = memrchr(text, '>', length);
  return found == nullptr ? 0
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
#else
  for (std::size_t i = length; i > 0; --i) {
    if (text[i - 1] == '>') return i;
  }
  return 0;
#endif
}

}  // namespace

bool TagEngineHasJit() { return Pattern().jit(); }

std::u16string StripTagsWith(std::u16string_view text, const TagEngineOptions& options) {
  const TagPattern& pattern = Pattern();

  // The engine works on a UTF-8 copy; the conversion turns each unpaired
  // surrogate into U+FFFD over the whole text.
  std::unique_ptr<char[]> utf8(new char[MaxUtf8Bytes(text.size()) + 1]);
  const std::size_t length = EncodeUtf8(text, utf8.get());
  const auto* subject = reinterpret_cast<PCRE2_SPTR8>(utf8.get());

  // The engine's subject ends after the last ">" of the text; the tail after
  // it is copied unchanged. This changes no answer: every match of
  // "<(.[^>]*)>" ends with a ">", so none reaches into the tail, and whether
  // and where a match starts depends only on the characters it spans (the
  // pattern has no anchor, assertion or lookaround), so every match lies
  // wholly within the bound and is found there alike. A "<" in the tail has no
  // ">" after it and opens no tag either way.
  //
  // The bound is what keeps the work linear. The subject now ends with ">",
  // so for each "<" at index i that the engine tries:
  //  - the character at i+1 is a line break: "." fails at once;
  //  - the character at i+1 is that final ">": "." takes it, "[^>]*" matches
  //    nothing at the end of the subject and ">" fails at once;
  //  - otherwise the final ">" stands at i+2 or later: "[^>]*" stops at the
  //    first ">" at i+2 or later and the match succeeds; its length is work
  //    done once, since the next search starts after it.
  // Each failed attempt costs a few steps and each match its length: one pass
  // in all. Without the bound, each "<" with no ">" after it starts an attempt
  // that scans to the end of the text: quadratic, unless the engine's own
  // check for a required ">" cuts it short, which it does only for some
  // subject lengths and versions (the interpreter ran for over a minute on
  // 4 MB of "<a" here).
  const std::size_t bound = options.boundSubject ? EndOfLastCloser(utf8.get(), length) : length;

  // The answer is never longer than the text: the UTF-16 form of the copy has
  // exactly text.size() code units, and removals only shorten it. So the
  // answer never moves; it is sized in doubling steps (not per kept piece, as
  // a page dense with tags keeps millions of them), so that little more memory
  // than it fills is touched. A kept piece decodes to at most as many code
  // units as it has bytes.
  std::u16string out;
  out.reserve(text.size());
  std::size_t written = 0;
  std::size_t kept = 0;  // bytes of the copy up to here are written out or removed
  const auto keepUpTo = [&](std::size_t end) {
    if (end == kept) return;
    const std::size_t needed = written + std::min(end - kept, text.size() - written);
    if (needed > out.size()) {
      out.resize(std::min(text.size(), std::max(needed, 2 * out.size() + 4096)));
    }
    written += DecodeUtf8(std::string_view(utf8.get() + kept, end - kept), out.data() + written);
  };

  if (bound > 0) {
    std::unique_ptr<pcre2_match_data_8, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern_8(pattern.code(), nullptr));
    if (match == nullptr) throw std::bad_alloc();
    const bool useJit = pattern.jit() && options.jit;
    // The copy is valid UTF-8 by construction: checking it at every search
    // would cost a pass over the rest of the subject per removal.
    const std::uint32_t interpreterOptions =
        PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK | (options.jit ? 0u : PCRE2_NO_JIT);
    std::size_t removals = 0;
    while (kept < bound) {
      int rc;
      if (removals == options.failAfterRemovals) {
        rc = PCRE2_ERROR_MATCHLIMIT;
      } else if (useJit) {
        rc = pcre2_jit_match_8(pattern.code(), subject, bound, kept, PCRE2_NOTEMPTY, match.get(),
                               nullptr);
      } else {
        rc = pcre2_match_8(pattern.code(), subject, bound, kept, interpreterOptions, match.get(),
                           nullptr);
      }
      // No further tag, or an engine error (match limit, memory): the removal
      // ends here; what was removed stays removed and the rest stays as it is.
      if (rc < 0) break;
      const PCRE2_SIZE* span = pcre2_get_ovector_pointer_8(match.get());
      keepUpTo(span[0]);
      kept = span[1];
      ++removals;
    }
  }
  keepUpTo(length);
  out.resize(written);
  return out;
}

}  // namespace detail

std::size_t FindText(std::u16string_view needle, std::u16string_view text, long long from) {
  if (needle.empty() || text.empty() || from < 1) return 0;
  if (static_cast<unsigned long long>(from) > text.size()) return 0;
  const std::size_t index = text.find(needle, static_cast<std::size_t>(from) - 1);
  return index == std::u16string_view::npos ? 0 : index + 1;
}

std::u16string CutText(std::u16string_view text, long long start, long long count) {
  return std::u16string(detail::CutView(text, start, count));
}

std::u16string ReplaceAllText(std::u16string_view text, std::u16string_view oldText,
                              std::u16string_view newText) {
  if (text.empty() || oldText.empty()) return std::u16string(text);
  const std::size_t first = text.find(oldText);
  if (first == std::u16string_view::npos) return std::u16string(text);
  return detail::ReplaceAllFrom(text, oldText, newText, first);
}

std::u16string StripTags(std::u16string_view text) {
  return detail::StripTagsWith(text, detail::TagEngineOptions{});
}

}  // namespace lanxitong
