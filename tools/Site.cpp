#include "tools/Site.h"

#include <array>
#include <memory>
#include <stdexcept>

#include <lanxitong/BuildSettings.h>

#include "text/LegacyCharset.h"
#include "text/Utf8.h"
#include "tools/Pages.h"

namespace lanxitong::standin {
namespace {

constexpr std::string_view kQueryPath = "/lxtnet/qryCard.do";
constexpr std::string_view kGbkHtml = "text/html; charset=GBK";
constexpr std::string_view kUtf8Html = "text/html; charset=UTF-8";
constexpr std::string_view kLatestVersion = Version;
constexpr std::string_view kProductCode = "lanxitong";

// Rows of the service-outlet table: enough for a page of about 20 KB, and for
// a "large" card about 8 MB.
constexpr int kOutletRows = 90;
constexpr int kLargeOutletRows = 54'800;

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Unknown";
  }
}

Reply MakeReply(int status, std::string_view contentType, std::string_view body,
                std::string_view extraHeaders = {}) {
  std::string reply;
  // The extra 256 bytes are for the status line and headers; a longer head only costs a
  // reallocation.
  reply.reserve(body.size() + 256);
  reply += "HTTP/1.1 ";
  reply += std::to_string(status);
  reply += ' ';
  reply += ReasonPhrase(status);
  reply += "\r\nServer: lanxitong-standin-server\r\nContent-Type: ";
  reply += contentType;
  reply += "\r\nContent-Length: ";
  // Counts bytes, not characters, so the body must already be in the charset that contentType
  // names.
  reply += std::to_string(body.size());
  reply += "\r\n";
  // Each extra header must bring its own CR LF, as "Allow: GET\r\n" does, because the Connection
  // line follows directly.
  reply += extraHeaders;
  reply += "Connection: close\r\n\r\n";
  reply += body;
  return std::make_shared<const std::string>(std::move(reply));
}

Reply StatusPage(int status, std::string_view extraHeaders = {}) {
  const std::string title = std::to_string(status) + " " + std::string(ReasonPhrase(status));
  const std::string body = "<!DOCTYPE html>\n<html><head><title>" + title +
                           "</title></head>\n<body><h1>" + title +
                           "</h1><hr><address>lanxitong-standin-server</address></body></html>\n";
  return MakeReply(status, "text/html; charset=ISO-8859-1", body, extraHeaders);
}

// Text from the query string, shown on a page: HTML-escaped, bytes outside
// printable ASCII shown as "?", and cut at a sane length.
std::string ShowRaw(std::string_view raw) {
  // Limits the bytes read, not the text made: a hundred "&" come out as 500 characters.
  constexpr std::size_t kMax = 100;
  std::string out;
  for (std::size_t i = 0; i < raw.size() && i < kMax; ++i) {
    const char c = raw[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Bytes from 0x80 up fail one of the two tests whether char is signed or not: negative
        // values the first, large ones the second.
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
  }
  if (raw.size() > kMax) out += "...";
  return out;
}

// ---- the operator's pages (UTF-8 files, GBK on the wire) --------------------

// A whole page of the operator's site: the query form (holding `number`)
// above `content`.
std::string OperatorPage(std::string_view title, std::string_view number,
                         std::string_view content) {
  // The values go in as they are, so title and number must hold no markup characters and content
  // must be finished HTML.
  return FillPage(PageText("operator.html"),
                  {{"title", title}, {"cardno", number}, {"content", content}});
}

// A table of service outlets: the bulk of a real page, and the padding of a
// large one. Ends in "</tr>" and a line break before "</table>", so it never
// looks like the end of a card record.
std::string OutletTable(int rows) {
  static constexpr std::array<std::string_view, 6> kDistricts = {"滨江区", "西湖区", "临水区",
                                                                 "望溪区", "澜城区", "南岸区"};
  static constexpr std::array<std::string_view, 5> kStreets = {"中山路", "解放路", "文一路",
                                                               "江南大道", "溪畔街"};
  static constexpr std::array<std::string_view, 3> kServices = {"充值　退卡　挂失", "充值　查询",
                                                                "充值　退卡　换卡　挂失"};
  const std::string_view row = PageText("outlet-row.html");
  std::string rowsText;
  // An estimate that spares most of the regrowth for a large table; the string still grows if rows
  // turn out longer.
  rowsText.reserve(static_cast<std::size_t>(rows) * (row.size() + 40));
  for (int i = 1; i <= rows; ++i) {
    std::string id = std::to_string(i);
    // Pads to five digits: 7 becomes "00007" and 54800 stays. The size test keeps the unsigned
    // subtraction from wrapping for longer numbers.
    id.insert(0, id.size() < 5 ? 5 - id.size() : 0, '0');
    const auto n = static_cast<std::size_t>(i);
    // Each column depends on the row number alone, so a table comes out the same every time. Row 7
    // takes district 1, street 2, service 1 (counted from 0) and house number 8. The temporary
    // house number string lives until this call returns, which is as long as its view is needed.
    AppendFilledPage(rowsText, row,
                     {{"class", i % 2 != 0 ? "r1" : "r0"},
                      {"id", id},
                      {"district", kDistricts[n % kDistricts.size()]},
                      {"street", kStreets[n % kStreets.size()]},
                      {"houseNumber", std::to_string(n % 900 + 1)},
                      {"hours", i % 3 == 0 ? "09:00-18:00" : "08:30-17:30"},
                      {"services", kServices[n % kServices.size()]}});
  }
  return FillPage(PageText("outlet-table.html"), {{"rows", rowsText}});
}

}  // namespace

std::string EncodeGbk(std::string_view utf8) {
  std::optional<LegacyCharset> gbk = LegacyCharset::Open("GBK");
  if (!gbk) throw std::runtime_error("GBK: ICU has no such converter");
  // The converter takes UTF-16, hence the detour. A character that GBK lacks becomes "?" instead
  // of failing the page.
  return gbk->EncodeWithSubstitute(FromUtf8(utf8), '?');
}

std::string CardPage(const Card& card) {
  // The outlet table comes first and the card result after it, so on a large card the result
  // stands near the end of the page.
  std::string content = OutletTable(card.kind == CardKind::kLarge ? kLargeOutletRows : kOutletRows);
  AppendFilledPage(
      content, PageText("card-result.html"),
      {{"cardno", card.number}, {"balance", card.balance}, {"validUntil", card.validUntil}});
  return OperatorPage("澜溪通卡查询结果 - 澜溪通卡服务网", card.number, content);
}

Site::Site(const std::vector<Card>& cards) {
  for (const Card& card : cards) {
    // An error card never reaches CardPage, where its empty balance and date would be shown.
    // Should a number occur twice, the later card replaces the earlier; ParseCards already refuses
    // such a list.
    cardReplies_[card.number] = card.kind == CardKind::kError
                                    ? StatusPage(500)
                                    : MakeReply(200, kGbkHtml, EncodeGbk(CardPage(card)));
  }

  constexpr std::string_view kQueryTitle = "澜溪通卡查询 - 澜溪通卡服务网";
  // The empty number leaves the query form blank.
  unknownCard_ = MakeReply(200, kGbkHtml,
                           EncodeGbk(OperatorPage(kQueryTitle, "", PageText("unknown-card.html"))));
  missingNumber_ = MakeReply(
      200, kGbkHtml, EncodeGbk(OperatorPage(kQueryTitle, "", PageText("missing-number.html"))));

  notFound_ = StatusPage(404);
  notAllowed_ = StatusPage(405, "Allow: GET\r\n");
  badRequest_ = StatusPage(400);
  headerTooLarge_ = StatusPage(431);
}

Reply Site::Answer(const RequestHead& request) const {
  const std::string_view path = TargetPath(request.target);
  // The path is judged before the method, so a POST to an unknown path gets 404 and one to a known
  // path 405.
  const bool known = path == kQueryPath || path == "/";
  if (!known) return notFound_;
  if (request.method != "GET") return notAllowed_;
  if (path == "/") return HomePage(request.target);

  const auto number = QueryParameter(request.target, "cardno");
  // A missing cardno and an empty one get the same page.
  if (!number || number->empty()) return missingNumber_;
  // The value is looked up as sent, without percent-decoding, so "%31" does not find card "1".
  const auto card = cardReplies_.find(std::string(*number));
  return card == cardReplies_.end() ? unknownCard_ : card->second;
}

// Any status other than 431 gets the 400 reply.
Reply Site::Refusal(int status) const { return status == 431 ? headerTooLarge_ : badRequest_; }

Reply Site::HomePage(std::string_view target) const {
  // Stays empty without a version in the query. The page still receives it, since FillPage throws
  // for a placeholder without a value.
  std::string yours;
  if (const auto v = QueryParameter(target, "v"); v && !v->empty()) {
    // Compares the raw value, which must be the product code followed directly by the version.
    // Only the copy shown on the page goes through ShowRaw.
    const bool latest = *v == std::string(kProductCode) + std::string(kLatestVersion);
    yours = FillPage(PageText("home-yours.html"),
                     {{"version", ShowRaw(*v)},
                      {"verdict", latest ? "您使用的已是最新版本。" : "有新版本可供下载。"}});
  }
  return MakeReply(200, kUtf8Html,
                   FillPage(PageText("home.html"), {{"latest", kLatestVersion}, {"yours", yours}}));
}

}  // namespace lanxitong::standin
