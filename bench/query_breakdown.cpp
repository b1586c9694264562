// query_breakdown: runs the steps of one card query against a server, one by
// one, and prints the wall time and the minor page faults of each. Meant for a
// fresh process, as lanxitong-query runs: first touches of fresh memory are
// part of what a query costs, and in a virtual machine they can be most of it.
//
//   query_breakdown HOST:PORT CARD-NUMBER
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "query/charset/Charset.h"
#include "query/extract/ExtractCardResult.h"
#include "query/http/HttpRequest.h"
#include "query/http/HttpTransport.h"
#include "text/Utf8.h"
#include "query/charset/PageCharset.h"

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

class Step {
 public:
  explicit Step(const char* name)
      : name_(name), start_(std::chrono::steady_clock::now()), faults_(MinorFaults()) {}
  ~Step() {
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start_;
    std::printf("%-20s %8.2f ms %7ld faults\n", name_, took.count(), MinorFaults() - faults_);
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
  long faults_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s HOST:PORT CARD-NUMBER\n", argv[0]);
    return 64;
  }
  const std::string_view server = argv[1];
  const auto colon = server.rfind(':');
  if (colon == std::string_view::npos) {
    std::fprintf(stderr, "%s: HOST:PORT expected\n", argv[0]);
    return 64;
  }
  try {
    const lanxitong::HttpEndpoint endpoint{
        std::string(server.substr(0, colon)),
        static_cast<std::uint16_t>(std::stoi(argv[1] + colon + 1))};
    const std::string request = lanxitong::BuildGetRequest(
        lanxitong::BuildQueryTarget(lanxitong::FromUtf8(argv[2])), endpoint);
    const Step total("total");
    lanxitong::HttpReply reply;
    {
      const Step step("ExchangeHttp");
      reply = lanxitong::ExchangeHttp(endpoint, request, lanxitong::HttpLimits{});
    }
    std::u16string page;
    {
      const Step step("DecodePage");
      page = lanxitong::DecodePage(reply.contentType, reply.body);
    }
    {
      // Part of DecodePage, timed again on its own: it touches no fresh memory.
      const Step step("  its charset scan");
      if (!lanxitong::charset::PageCharset(reply.contentType, reply.body))
        std::printf("no charset\n");
    }
    {
      const Step step("release body");
      reply.body.clear();
      reply.body.shrink_to_fit();
    }
    std::optional<std::u16string> result;
    {
      const Step step("ExtractCardResult");
      result = lanxitong::ExtractCardResult(page);
    }
    std::printf("page %zu code units, result %s\n", page.size(), result ? "yes" : "none");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 2;
  }
  return 0;
}
