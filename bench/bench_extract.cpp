// ExtractCardResult on a realistic result page, on a huge page of ordinary
// HTML and on huge hostile pages, each beside the floor that any answer for
// the page costs: its UTF-16 -> UTF-8 -> UTF-16 round trip (the tag removal
// runs on a UTF-8 copy). Sizes are those of the page in memory, two bytes per
// code unit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "query/extract/ExtractCardResult.h"
#include "query/extract/TextOpsDetail.h"
#include "text/Utf8.h"

namespace {

using namespace lanxitong;

enum class Kind {
  Realistic,  // a result page as the query server sends it, about 20 KB
  Ordinary,   // a result page whose record is a huge table of ordinary rows
  LessA,      // "<a" repeated, no ">" anywhere
  LessOnly,   // "<" repeated
  FarCloser,  // "<a" repeated, then one ">" at the very end
  DenseTags,  // "<b>" repeated: a removal every three code units
};

constexpr std::u16string_view kHead =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    u"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>\r\n"
    u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\r\n"
    u"<title>澜溪通卡余额查询</title>\r\n"
    u"<style type=\"text/css\">\r\nbody { margin: 0; font-size: 12px; color: #333; }\r\n"
    u"table.q td { padding: 4px 8px; border-bottom: 1px solid #cde; }\r\n"
    u".nav a { color: #06c; text-decoration: none; margin: 0 6px; }\r\n</style>\r\n"
    u"</head>\r\n<body>\r\n<div class=\"nav\"><a href=\"/\">首页</a><a href=\"/news\">公告</a>"
    u"<a href=\"/help\">帮助</a></div>\r\n"
    u"<form name=\"qry\" method=\"get\" action=\"/lxtnet/qryCard.do\">卡号：<input type=\"text\" "
    u"name=\"cardno\" maxlength=\"20\" /><input type=\"submit\" value=\"查询\" /></form>\r\n"
    u"<table class=\"q\" width=\"600\" border=\"0\" cellspacing=\"1\"><tr><td ";

constexpr std::u16string_view kRecord =
    u"bgcolor='#E4F2F3'>卡号：3100001234567890<br>卡内余额：123.45元<br>"
    u"卡有效截止：2030-12-31";

constexpr std::u16string_view kRecordEnd = u"</td></tr></table><br>\r\n";

constexpr std::u16string_view kNotice =
    u"<p class=\"notice\">温馨提示：余额信息以最近一次刷卡记录为准，充值后请于24小时后再查询。"
    u"如有疑问请拨打客服电话 <b>96000</b>，或到各<a href=\"/sites\">服务网点</a>咨询。&nbsp;"
    u"Balance shown is as of the last card use.</p>\r\n";

constexpr std::u16string_view kFoot =
    u"<div class=\"foot\"><a href=\"/\">返回首页</a> | <a href=\"/about\">关于我们</a></div>\r\n"
    u"</body></html>\r\n";

constexpr std::u16string_view kOrdinaryRow =
    u"<tr><td bgcolor='#E4F2F3'>卡内余额：12.34元</td><td class=\"t\">2024-06-01 08:15</td>"
    u"<td>地铁2号线 人民广场站 进站 &nbsp; fare 3.00</td></tr>\r\n"
    u"<tr><td bgcolor='#E4F2F3'>卡有效截止：2030-12-31</td><td colspan=\"2\">line 1 bus</td>"
    u"</tr>\r\n";

void AppendRepeated(std::u16string& page, std::u16string_view piece, std::size_t units) {
  while (page.size() + piece.size() <= units) page += piece;
}

std::u16string MakePage(Kind kind, std::size_t bytes) {
  const std::size_t units = bytes / 2;
  std::u16string page;
  page.reserve(units + 4096);
  switch (kind) {
    case Kind::Realistic:
      page += kHead;
      page += kRecord;
      page += kRecordEnd;
      AppendRepeated(page, kNotice, units - kFoot.size());
      page += kFoot;
      break;
    case Kind::Ordinary:
      page += kHead;
      page += kRecord;
      page += u"</td></tr>\r\n";
      AppendRepeated(page, kOrdinaryRow, units - kRecordEnd.size() - kFoot.size());
      page += kRecordEnd;
      page += kFoot;
      break;
    default: {
      // No form end and no record start, so the cut keeps everything up to
      // the record end marker's "<", and all of it goes to the tag removal.
      const std::u16string_view end = u"</td></tr></table><br>返回首页";
      const std::u16string_view piece = kind == Kind::LessA       ? u"<a"
                                        : kind == Kind::LessOnly  ? u"<"
                                        : kind == Kind::FarCloser ? u"<a"
                                                                  : u"<b>";
      AppendRepeated(page, piece, units - end.size() - 1);
      if (kind == Kind::FarCloser) page += u">";
      page += end;
      break;
    }
  }
  return page;
}

const std::u16string& Page(Kind kind, std::size_t bytes) {
  static std::map<std::pair<Kind, std::size_t>, std::u16string> pages;
  auto [it, added] = pages.try_emplace({kind, bytes});
  if (added) it->second = MakePage(kind, bytes);
  return it->second;
}

void SetCounters(benchmark::State& state, const std::u16string& page) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size() * 2));
  state.counters["page_KiB"] = static_cast<double>(page.size() * 2) / 1024.0;
}

void BM_Extract(benchmark::State& state, Kind kind) {
  const std::u16string& page = Page(kind, static_cast<std::size_t>(state.range(0)));
  const auto check = ExtractCardResult(page);
  if (!check) {
    state.SkipWithError("the page gives no result text");
    return;
  }
  for (auto _ : state) {
    auto result = ExtractCardResult(page);
    benchmark::DoNotOptimize(result);
  }
  SetCounters(state, page);
}

// The floor: the page to UTF-8 and back, with the same buffers the tag
// removal uses.
void BM_RoundTrip(benchmark::State& state, Kind kind) {
  const std::u16string& page = Page(kind, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<char[]> utf8(new char[MaxUtf8Bytes(page.size()) + 1]);
    const std::size_t length = EncodeUtf8(page, utf8.get());
    std::u16string back(page.size(), u'\0');
    back.resize(DecodeUtf8(std::string_view(utf8.get(), length), back.data()));
    benchmark::DoNotOptimize(back);
  }
  SetCounters(state, page);
}

// Why the engine's subject ends at the last ">": the tag removal on "<a"
// repeated with no ">", with the bound and with the whole text as subject.
// (Without the bound the interpreter, used where the JIT is unavailable, runs
// for minutes on such a text of a few megabytes.)
void BM_StripTagsNoCloser(benchmark::State& state, bool bounded) {
  std::u16string text;
  AppendRepeated(text, u"<a", static_cast<std::size_t>(state.range(0)) / 2);
  detail::TagEngineOptions options;
  options.boundSubject = bounded;
  for (auto _ : state) {
    auto result = detail::StripTagsWith(text, options);
    benchmark::DoNotOptimize(result);
  }
  SetCounters(state, text);
}

// The least of the repetitions: the run least disturbed by other work on the
// machine.
double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

constexpr std::int64_t kMiB = 1 << 20;

#define LANXITONG_BENCH(function, name, kind) \
  BENCHMARK_CAPTURE(function, name, kind)->ComputeStatistics("min", Least)

#define LANXITONG_PAGE_BENCH(name, kind)    \
  LANXITONG_BENCH(BM_Extract, name, kind)   \
      ->Arg(2 * kMiB)                       \
      ->Arg(8 * kMiB)                       \
      ->Unit(benchmark::kMillisecond);      \
  LANXITONG_BENCH(BM_RoundTrip, name, kind) \
      ->Arg(2 * kMiB)                       \
      ->Arg(8 * kMiB)                       \
      ->Unit(benchmark::kMillisecond)

LANXITONG_BENCH(BM_Extract, realistic, Kind::Realistic)
    ->Arg(20 * 1024)
    ->Unit(benchmark::kMicrosecond);
LANXITONG_BENCH(BM_RoundTrip, realistic, Kind::Realistic)
    ->Arg(20 * 1024)
    ->Unit(benchmark::kMicrosecond);
LANXITONG_PAGE_BENCH(ordinary, Kind::Ordinary);
LANXITONG_PAGE_BENCH(less_a, Kind::LessA);
LANXITONG_PAGE_BENCH(less_only, Kind::LessOnly);
LANXITONG_PAGE_BENCH(far_closer, Kind::FarCloser);
LANXITONG_PAGE_BENCH(dense_tags, Kind::DenseTags);
LANXITONG_BENCH(BM_StripTagsNoCloser, bounded, true)
    ->Arg(2 * kMiB)
    ->Arg(8 * kMiB)
    ->Unit(benchmark::kMillisecond);
LANXITONG_BENCH(BM_StripTagsNoCloser, whole_subject, false)
    ->Arg(2 * kMiB)
    ->Arg(8 * kMiB)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Keep freed memory in the process, so that each iteration reuses the pages
  // of the last one instead of drawing fresh ones from the kernel: how often
  // glibc returns memory depends on the sizes that went before, and first
  // touches of fresh pages (costly in a virtual machine) would swamp the work
  // being measured, on one side of a comparison and not the other.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  benchmark::AddCustomContext("tag engine", lanxitong::detail::TagEngineHasJit()
                                                ? "PCRE2 JIT"
                                                : "PCRE2 interpreter (no JIT here)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
