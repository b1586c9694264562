// charset_memory: which charset that a page may declare costs the most memory
// per body byte, and the peak memory of one card query of a 16 MiB page
// crafted for each charset's worst expansion.
//
//   charset_memory [--top N] [--mib M] [CHARSET...]
//
// First, for every decoding that the name table gives, the worst repeating
// input found among: every byte pair repeated, and every single byte
// repeated after a few prefixes that put a stateful decoder into a useful state (the
// charset's own encoding of a supplementary, a CJK and a fullwidth
// character, as ICU writes them), and those characters' own encodings
// repeated. For each it prints code units per byte (the page text) and UTF-8
// bytes per byte (the tag removal's copy); the estimate of the extraction's
// memory per body byte is what the tag removal holds: two UTF-16 copies (the
// record without its cell attribute, the answer) and the UTF-8 copy.
//
// Then, for the N worst charsets by that estimate and for each CHARSET named,
// one query of an M MiB result page (default 16) whose record is that input:
// the query runs in a fresh child process against a loopback server in
// another child, and its peak resident memory (ru_maxrss) is printed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "query/QueryCard.h"
#include "query/charset/CharsetNames.h"
#include "query/charset/Decode.h"
#include "tests/support/ScriptedServer.h"
#include "text/Utf8.h"

namespace {

using lanxitong::charset::CharsetDecoding;
using lanxitong::charset::Decoding;

struct Expansion {
  std::string prefix;
  std::string unit;  // repeated after the prefix
  double units = 0;  // UTF-16 code units per byte of the repeated part
  double utf8 = 0;   // UTF-8 bytes per byte of the repeated part
  double Estimate() const { return 2 * 2 * units + utf8; }
};

struct Charset {
  std::string name;  // a name that the table accepts
  CharsetDecoding decoding;
  Expansion worst;
};

// The charset's encoding of `text`, or nothing.
std::optional<std::string> Encode(const char* converterName, std::u16string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(converterName, &error),
                                                               &ucnv_close);
  if (U_FAILURE(error)) return std::nullopt;
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
  std::string out(text.size() * 8 + 16, '\0');
  const int32_t length = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                         text.data(), int32_t(text.size()), &error);
  if (U_FAILURE(error)) return std::nullopt;
  out.resize(std::size_t(length));
  return out;
}

Expansion Measure(const CharsetDecoding& decoding, const std::string& prefix,
                  const std::string& unit, std::size_t repeatBytes) {
  const std::size_t times = std::max<std::size_t>(1, repeatBytes / unit.size());
  std::string bytes = prefix;
  for (std::size_t i = 0; i < times; ++i) bytes += unit;
  const std::u16string base = lanxitong::charset::Decode(decoding, prefix);
  const std::u16string text = lanxitong::charset::Decode(decoding, bytes);
  const std::size_t body = times * unit.size();
  std::string utf8(lanxitong::MaxUtf8Bytes(text.size()), '\0');
  std::string baseUtf8(lanxitong::MaxUtf8Bytes(base.size()), '\0');
  const double units =
      text.size() > base.size() ? double(text.size() - base.size()) / double(body) : 0;
  const std::size_t all = lanxitong::EncodeUtf8(text, utf8.data());
  const std::size_t before = lanxitong::EncodeUtf8(base, baseUtf8.data());
  return {prefix, unit, units, all > before ? double(all - before) / double(body) : 0};
}

bool Worse(const Expansion& a, const Expansion& b) {
  return a.Estimate() > b.Estimate() + 1e-9 ||
         (std::abs(a.Estimate() - b.Estimate()) <= 1e-9 &&
          a.prefix.size() + a.unit.size() < b.prefix.size() + b.unit.size());
}

Expansion WorstExpansion(const CharsetDecoding& decoding) {
  // Characters whose encodings leave a stateful decoder in a useful state:
  // a window or a previous character among supplementary, CJK and
  // fullwidth characters, or a shifted-in double-byte set.
  static const std::u16string kSeeds[] = {u"\U00020000", u"\U00010400", u"\u4E00", u"\uFF01",
                                          u"\u3042",     u"\u0E01",     u"\u0100"};
  std::vector<std::string> prefixes{""};
  std::vector<std::string> units;
  if (decoding.decoding == Decoding::kConverter) {
    for (const std::u16string& seed : kSeeds) {
      std::u16string several;
      for (int i = 0; i < 8; ++i) several += seed;
      if (auto encoded = Encode(decoding.converter, several)) prefixes.push_back(*encoded);
      if (auto one = Encode(decoding.converter, seed)) units.push_back(*one);
    }
  }
  Expansion worst;
  const auto consider = [&](const std::string& prefix, const std::string& unit, std::size_t n) {
    const Expansion e = Measure(decoding, prefix, unit, n);
    if (Worse(e, worst)) worst = e;
  };
  for (const std::string& prefix : prefixes) {
    for (int b = 0; b < 256; ++b) consider(prefix, std::string(1, char(b)), 512);
    for (const std::string& unit : units) consider(prefix, unit, 512);
  }
  // Byte pairs (from the initial state) only where a character can take more
  // than one byte.
  if (decoding.decoding == Decoding::kConverter) {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(decoding.converter, &error), &ucnv_close);
    if (U_SUCCESS(error) && ucnv_getMaxCharSize(converter.get()) > 1) {
      for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) consider("", {char(a), char(b)}, 64);
      }
    }
  }
  // Confirm on a longer run, as a short one can flatter a prefix.
  return Measure(decoding, worst.prefix, worst.unit, 1 << 16);
}

std::string Printable(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (const unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", c);
    out += hex;
  }
  return out.empty() ? "-" : out;
}

// A result page in the charset: the result marker, the record's start marker
// (with the cell attribute, so the record is copied once without it), the
// crafted run, a balance label and the record's end marker. The head and tail
// are encoded by the charset itself, the tail as the encoder writes it after
// the run's characters (a decoder's state after the run can differ from the
// start: BOCU-1 encodes each character relative to the one before). Where the
// charset cannot encode them they stay out, and the run alone makes the page
// (no result page then).
std::string CraftPage(const Charset& charset, std::size_t bytes, bool* isResultPage) {
  const std::string& unit = charset.worst.unit;
  std::string head, tail;
  *isResultPage = false;
  if (charset.decoding.decoding == Decoding::kConverter) {
    const char* name = charset.decoding.converter;
    const std::u16string tailText = u"卡内余额 1</td></tr></table><br></body>";
    std::string sample = charset.worst.prefix;
    for (int i = 0; i < 64; ++i) sample += unit;
    const std::u16string run = lanxitong::charset::Decode(charset.decoding, sample);
    const auto h = Encode(name, u"<p>返回首页</p><form></form><td bgcolor='#E4F2F3'>卡号\uFF1A1");
    const auto alone = Encode(name, tailText);
    const auto before = Encode(name, run);
    const auto after = Encode(name, run + tailText);
    for (const std::optional<std::string>& candidate :
         {alone, before && after && after->starts_with(*before)
                     ? std::optional<std::string>(after->substr(before->size()))
                     : std::nullopt}) {
      if (!h || !candidate) continue;
      const std::u16string decoded =
          lanxitong::charset::Decode(charset.decoding, sample + *candidate);
      if (decoded.ends_with(tailText)) {
        head = *h;
        tail = *candidate;
        *isResultPage = true;
        break;
      }
    }
  }
  std::string page = head + charset.worst.prefix;
  const std::size_t room = bytes - std::min(bytes, page.size() + tail.size());
  page.reserve(bytes);
  for (std::size_t i = 0; i + unit.size() <= room; i += unit.size()) page += unit;
  page += tail;
  return page;
}

struct Peak {
  long peakKb = -1;     // the query child's ru_maxrss
  long startKb = -1;    // its resident set before the query
  std::string outcome;  // "result of N code units", "no result", or the failure
  double seconds = 0;
};

long ResidentKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One query of `page` in a fresh child; the server runs in another child.
Peak MeasureQuery(const std::string& charsetName, const std::string& page) {
  int portPipe[2], resultPipe[2];
  if (pipe(portPipe) != 0 || pipe(resultPipe) != 0) return {};
  std::fflush(nullptr);

  // The query child is forked first, before the reply is built here, so its
  // resident set starts small.
  const pid_t query = fork();
  if (query == 0) {
    close(portPipe[1]);
    close(resultPipe[0]);
    std::uint16_t port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port) _exit(3);
    char line[256];
    const long start = ResidentKb();
    const auto t0 = std::chrono::steady_clock::now();
    std::string outcome;
    try {
      const auto result = lanxitong::QueryCard(u"10000001", {"127.0.0.1", port});
      outcome =
          result ? "result of " + std::to_string(result->size()) + " code units" : "no result";
    } catch (const std::exception& e) {
      outcome = std::string("failed: ") + e.what();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int n = std::snprintf(line, sizeof line, "%ld %ld %.3f %s", usage.ru_maxrss, start,
                                seconds, outcome.c_str());
    if (write(resultPipe[1], line, std::size_t(std::min<int>(n, sizeof line - 1))) < 0) _exit(4);
    _exit(0);
  }
  close(portPipe[0]);
  close(resultPipe[1]);

  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + charsetName +
                            "\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" +
                            page;
  Peak peak;
  {
    lanxitong::test::ScriptedServer server(lanxitong::test::ScriptedReply::Bytes(reply));
    const std::uint16_t port = server.Port();
    if (write(portPipe[1], &port, sizeof port) != sizeof port) return {};
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(resultPipe[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, std::size_t(n));
    int status = 0;
    waitpid(query, &status, 0);
    char outcome[256] = "";
    if (std::sscanf(text.c_str(), "%ld %ld %lf %255[^\n]", &peak.peakKb, &peak.startKb,
                    &peak.seconds, outcome) >= 3) {
      peak.outcome = outcome;
    } else {
      peak.outcome = "the query child died (status " + std::to_string(status) + ")";
    }
  }
  close(portPipe[1]);
  close(resultPipe[0]);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t top = 6;
  std::size_t mib = 16;
  std::set<std::string> named;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--top" && i + 1 < argc) {
      top = std::stoul(argv[++i]);
    } else if (arg == "--mib" && i + 1 < argc) {
      mib = std::stoul(argv[++i]);
    } else {
      named.insert(arg);
    }
  }

  // One name per decoding.
  std::map<std::string, Charset> byDecoding;
  for (const auto& known : lanxitong::charset::KnownCharsetNames()) {
    const std::string key = known.decoding.decoding == Decoding::kConverter
                                ? std::string(known.decoding.converter)
                            : known.decoding.decoding == Decoding::kAscii ? "(ascii)"
                                                                          : "(latin1)";
    auto [it, added] = byDecoding.try_emplace(key, Charset{known.name, known.decoding, {}});
    if (!added && named.count(known.name) > 0) it->second.name = known.name;
  }
  std::vector<Charset> charsets;
  for (auto& [key, charset] : byDecoding) {
    charset.worst = WorstExpansion(charset.decoding);
    charsets.push_back(charset);
  }
  std::sort(charsets.begin(), charsets.end(),
            [](const Charset& a, const Charset& b) { return Worse(a.worst, b.worst); });

  std::printf("%zu decodings. Worst repeating input per body byte:\n", charsets.size());
  std::printf("%-28s %-26s %6s %6s %8s  %s\n", "name", "decoding", "units", "utf8", "estimate",
              "prefix / unit (hex)");
  for (const Charset& c : charsets) {
    std::printf("%-28s %-26s %6.3f %6.3f %8.3f  %s / %s\n", c.name.c_str(),
                c.decoding.converter ? c.decoding.converter : "-", c.worst.units, c.worst.utf8,
                c.worst.Estimate(), Printable(c.worst.prefix).substr(0, 40).c_str(),
                Printable(c.worst.unit).c_str());
  }

  std::printf("\nPeak resident memory of one query of a %zu MiB page (child process):\n", mib);
  std::printf("%-28s %10s %10s %8s  %s\n", "name", "peak MB", "start MB", "seconds", "outcome");
  for (std::size_t i = 0; i < charsets.size(); ++i) {
    const Charset& c = charsets[i];
    if (i >= top && named.count(c.name) == 0) continue;
    bool resultPage = false;
    const std::string page = CraftPage(c, mib << 20, &resultPage);
    const Peak peak = MeasureQuery(c.name, page);
    std::printf("%-28s %10.1f %10.1f %8.2f  %s%s\n", c.name.c_str(), peak.peakKb / 1024.0,
                peak.startKb / 1024.0, peak.seconds, peak.outcome.c_str(),
                resultPage ? "" : " (markers not encodable)");
    std::fflush(stdout);
  }
  return 0;
}
