// The query's peak memory on the widest decodings, measured in a child
// process through /proc (Linux): a hostile server's 16 MiB page must not take
// the query past 350 MB.
#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/QueryCard.h"
#include "query/http/HttpRequest.h"
#include "query/http/HttpTransport.h"
#include "tests/support/ScriptedServer.h"

namespace lanxitong {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::ScriptedServer;

const std::string kOk = "HTTP/1.1 200 OK\r\n";

// The widest decodings: in SCSU and BOCU-1 a single byte can stand for a
// character outside the Basic Multilingual Plane, two code units (of all the
// charsets that a page may declare, the most text per byte; the others give
// at most 1.5 code units per byte, see bench/charset_memory.cpp). A result
// page of the largest body the exchange takes (16 MiB), nearly all of it one
// record of such characters, so that each step of the extraction copies it
// whole: the query answers the whole record, and its peak memory stays under
// 350 MB (the page text, held by the query through the extraction; the record
// without the cell colour attribute, then with its line breaks; its UTF-8 copy
// for the tag removal; the answer). The query runs in a child process, forked
// before the page is made here; it gives back the memory that it inherited
// unused and resets its peak resident set before the query, so that the
// figure is the query's own.

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's own memory swamps the figure
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

constexpr std::u16string_view kRecordHead = u"卡号\uFF1A1";
constexpr std::u16string_view kLabel = u"卡内余额 1";

// What the child reports.
struct WideOutcome {
  long peakKb = 0;            // peak resident set during the query
  long startKb = 0;           // resident set before it
  bool peakReset = false;     // whether the kernel took the reset of the peak
  std::size_t units = 0;      // of the answer
  std::size_t wideChars = 0;  // U+20000 characters between the record's head and its label
  bool answered = false;
  bool shaped = false;  // head, U+20000 characters only, CR LF, label
  char error[200] = "";
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long StatusKb(const char* field) {
  long kb = -1;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
    }
    std::fclose(f);
  }
  return kb;
}

// The query in the child: the port comes through `portFd`, the outcome goes
// back through `outcomeFd`.
[[noreturn]] void QueryInChild(int portFd, int outcomeFd) {
  WideOutcome outcome;
  std::uint16_t port = 0;
  if (read(portFd, &port, sizeof port) != sizeof port) _exit(3);
  malloc_trim(0);
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    outcome.peakReset = std::fputs("5", f) >= 0;
    outcome.peakReset = std::fclose(f) == 0 && outcome.peakReset;
  }
  outcome.startKb = StatusKb("VmRSS");
  try {
    QueryLimits limits;
    limits.exchangeTimeout = 60s;
    const std::optional<std::u16string> answer =
        QueryCard(u"10000001", {"127.0.0.1", port}, limits);
    outcome.answered = answer.has_value();
    if (answer) {
      const std::u16string tail = u"\r\n" + std::u16string(kLabel);
      const std::u16string_view text = *answer;
      outcome.units = text.size();
      outcome.shaped = text.starts_with(kRecordHead) && text.ends_with(tail);
      const std::u16string_view middle =
          outcome.shaped
              ? text.substr(kRecordHead.size(), text.size() - kRecordHead.size() - tail.size())
              : std::u16string_view();
      outcome.shaped = outcome.shaped && middle.size() % 2 == 0;
      for (std::size_t i = 0; outcome.shaped && i < middle.size(); i += 2) {
        outcome.shaped = middle[i] == 0xD840 && middle[i + 1] == 0xDC00;
      }
      outcome.wideChars = middle.size() / 2;
    }
  } catch (const std::exception& error) {
    std::snprintf(outcome.error, sizeof outcome.error, "%s", error.what());
  }
  outcome.peakKb = StatusKb("VmHWM");
  if (write(outcomeFd, &outcome, sizeof outcome) != sizeof outcome) _exit(4);
  _exit(0);
}

// The text in the charset by ICU's encoder, or nothing.
std::string EncodeIn(const char* charset, std::u16string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &error),
                                                                     &ucnv_close);
  if (U_FAILURE(error)) return {};
  std::string bytes(text.size() * 4 + 64, '\0');
  const int32_t n = ucnv_fromUChars(converter.get(), bytes.data(), int32_t(bytes.size()),
                                    text.data(), int32_t(text.size()), &error);
  if (U_FAILURE(error)) return {};
  bytes.resize(std::size_t(n));
  return bytes;
}

// SCSU in its simplest form: ASCII as it is, every other character of the
// Basic Multilingual Plane quoted (SQU and the code unit, big-endian).
std::string QuotedScsu(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    if (unit < 0x80) {
      bytes += char(unit);
    } else {
      bytes += {'\x0E', char(unit >> 8), char(unit & 0xFF)};
    }
  }
  return bytes;
}

// A result page of `bytes` bytes in the charset, all but a few hundred of
// them U+20000 characters of the record at one byte each; `wide` is set to
// their number. SCSU: a window defined at U+20000 (SDX), then 0x80 for each.
// BOCU-1: ICU writes a run of one character as one byte per character.
std::string WidePage(const std::string& charset, std::size_t bytes, std::size_t* wide) {
  const std::u16string head =
      u"<html><p>返回首页</p><form></form><table><tr><td bgcolor='#E4F2F3'>" +
      std::u16string(kRecordHead);
  const std::u16string tail = std::u16string(kLabel) + u"</td></tr></table><br></html>";
  if (charset == "SCSU") {
    const std::string window("\x0B\x02\x00", 3);  // window 0 at U+10000 + 0x200 * 0x80
    const std::string headBytes = QuotedScsu(head) + window;
    const std::string tailBytes = QuotedScsu(tail);
    *wide = bytes - headBytes.size() - tailBytes.size();
    return headBytes + std::string(*wide, '\x80') + tailBytes;
  }
  const std::u16string pair = u"\U00020000";
  const std::size_t fixed = EncodeIn(charset.c_str(), head + pair + tail).size() - 1;
  *wide = bytes - fixed;
  std::u16string text = head;
  text.reserve(head.size() + 2 * *wide + tail.size());
  for (std::size_t i = 0; i < *wide; ++i) text += pair;
  text += tail;
  return EncodeIn(charset.c_str(), text);
}

class HostileServerWideCharset : public testing::TestWithParam<const char*> {};

TEST_P(HostileServerWideCharset, LargestPageStaysUnder350MB) {
  const std::string charset = GetParam();
  int portPipe[2], outcomePipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  ASSERT_EQ(pipe(outcomePipe), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(portPipe[1]);
    close(outcomePipe[0]);
    QueryInChild(portPipe[0], outcomePipe[1]);
  }
  close(portPipe[0]);
  close(outcomePipe[1]);

  const std::size_t maxBody = QueryLimits{}.maxBodyBytes;
  std::size_t wide = 0;
  std::string reply = WidePage(charset, maxBody, &wide);
  ASSERT_EQ(reply.size(), maxBody);
  reply = kOk + "Content-Type: text/html; charset=" + charset +
          "\r\nContent-Length: " + std::to_string(maxBody) + "\r\n\r\n" + reply;

  WideOutcome outcome;
  {
    ScriptedServer server(ScriptedReply::Bytes(std::move(reply)));
    const std::uint16_t port = server.Port();
    ASSERT_EQ(write(portPipe[1], &port, sizeof port), ssize_t(sizeof port));
    pollfd ready{outcomePipe[0], POLLIN, 0};
    if (poll(&ready, 1, 300'000) != 1) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      FAIL() << "the query did not end within 5 minutes";
    }
    ASSERT_EQ(read(outcomePipe[0], &outcome, sizeof outcome), ssize_t(sizeof outcome));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  close(portPipe[1]);
  close(outcomePipe[0]);

  ASSERT_TRUE(outcome.answered) << outcome.error;
  EXPECT_TRUE(outcome.shaped) << outcome.units << " code units";
  EXPECT_EQ(outcome.wideChars, wide);
  std::printf("%s, body of %zu bytes: answer of %zu code units, peak %.1f MB (%.1f MB before)\n",
              charset.c_str(), maxBody, outcome.units, outcome.peakKb / 1024.0,
              outcome.startKb / 1024.0);
  if (!kMeasuresMemory) return;
  if (!outcome.peakReset) GTEST_SKIP() << "the kernel has no reset of the peak resident set";
  EXPECT_LT(outcome.peakKb, 350 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Charsets, HostileServerWideCharset, testing::Values("SCSU", "BOCU-1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace lanxitong
