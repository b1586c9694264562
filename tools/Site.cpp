#include "tools/Site.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "text/LegacyCharset.h"
#include "text/Utf8.h"

namespace lanxitong::standin {
namespace {

constexpr std::string_view kQueryPath = "/lxtnet/qryCard.do";
constexpr std::string_view kGbkHtml = "text/html; charset=GBK";
constexpr std::string_view kUtf8Html = "text/html; charset=UTF-8";
constexpr std::string_view kLatestVersion = "1.0";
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
  reply.reserve(body.size() + 256);
  reply += "HTTP/1.1 ";
  reply += std::to_string(status);
  reply += ' ';
  reply += ReasonPhrase(status);
  reply += "\r\nServer: lanxitong-standin-server\r\nContent-Type: ";
  reply += contentType;
  reply += "\r\nContent-Length: ";
  reply += std::to_string(body.size());
  reply += "\r\n";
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
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
  }
  if (raw.size() > kMax) out += "...";
  return out;
}

// ---- the operator's pages (UTF-8 here, GBK on the wire) ----------------------

std::string PageTop(std::string_view title) {
  std::string page =
      R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<meta http-equiv="Pragma" content="no-cache">
<meta http-equiv="Cache-Control" content="no-cache">
<meta name="keywords" content="澜溪通,澜溪通卡,公交卡,余额查询,有效期">
<title>)";
  page += title;
  page += R"(</title>
<style type="text/css">
body { margin: 0; padding: 0; font-size: 12px; font-family: "宋体", SimSun, Tahoma, sans-serif; color: #333333; background: #F2F8F8; }
a { color: #1F6F78; text-decoration: none; }
a:hover { color: #C00000; text-decoration: underline; }
#top { width: 960px; height: 80px; margin: 0 auto; background: #2E8B94; }
#top .logo { float: left; padding: 18px 0 0 24px; font-size: 28px; font-weight: bold; color: #FFFFFF; letter-spacing: 4px; }
#top .slogan { float: right; padding: 34px 24px 0 0; font-size: 14px; color: #E4F2F3; }
#nav { width: 960px; height: 32px; margin: 0 auto; line-height: 32px; background: #5AA5AD; text-align: center; }
#nav a { margin: 0 14px; font-size: 14px; color: #FFFFFF; }
#main { width: 960px; margin: 0 auto; padding: 16px 0 24px 0; background: #FFFFFF; }
.qry { width: 600px; margin: 0 auto 14px auto; padding: 12px; border: 1px solid #9CC5C9; background: #F7FBFB; }
.qry .ipt { width: 180px; height: 18px; border: 1px solid #7FB3B9; }
.qry .btn { width: 64px; height: 22px; border: 0; color: #FFFFFF; background: #2E8B94; cursor: pointer; }
.box { width: 600px; margin: 0 auto 14px auto; }
.box h3 { margin: 0; padding: 6px 8px; font-size: 13px; color: #FFFFFF; background: #5AA5AD; }
.outlets { width: 100%; border-collapse: collapse; }
.outlets td, .outlets th { padding: 3px 4px; border: 1px solid #CFE3E5; }
.outlets .r0 { background: #FFFFFF; }
.outlets .r1 { background: #F4FAFA; }
.result .th { font-size: 14px; font-weight: bold; color: #FFFFFF; text-align: center; }
.result td { font-size: 14px; line-height: 24px; }
.tips { width: 600px; margin: 10px auto; padding: 8px; border: 1px dashed #9CC5C9; line-height: 20px; color: #666666; }
.msg { width: 600px; margin: 24px auto; padding: 16px; border: 1px solid #E0B4B4; background: #FFF6F6; font-size: 14px; color: #A33A3A; text-align: center; }
#foot { width: 960px; margin: 0 auto; padding: 12px 0; border-top: 2px solid #2E8B94; line-height: 20px; text-align: center; color: #888888; background: #FFFFFF; }
</style>
<script type="text/javascript">
function checkCardNo(f) {
  var v = f.cardno.value.replace(/\s+/g, "");
  if (v == "") { alert("请输入澜溪通卡号！"); f.cardno.focus(); return false; }
  if (!/^[0-9]{8,20}$/.test(v)) { alert("卡号格式不正确，请输入卡面上的数字卡号。"); f.cardno.focus(); return false; }
  f.cardno.value = v;
  return true;
}
</script>
</head>
<body>
<div id="top"><div class="logo">澜溪通</div><div class="slogan">一卡在手　畅行澜溪</div></div>
<div id="nav"><a href="/lxtnet/index.jsp">首页</a>|<a href="/lxtnet/news.do">公告通知</a>|<a href="/lxtnet/qryCard.do">余额查询</a>|<a href="/lxtnet/outlets.do">服务网点</a>|<a href="/lxtnet/loss.do">卡片挂失</a>|<a href="/lxtnet/faq.do">常见问题</a></div>
<div id="main">
)";
  return page;
}

std::string QueryForm(std::string_view number) {
  std::string form = R"(<div class="qry">
<form name="qryForm" method="get" action="/lxtnet/qryCard.do" onsubmit="return checkCardNo(this);">
卡号：<input type="text" name="cardno" class="ipt" maxlength="20" value=")";
  form += number;
  form += R"(">
<input type="submit" class="btn" value="查 询">
<span style="color:#999999">（请输入卡片背面的 8 至 20 位数字卡号）</span>
</form>
</div>
)";
  return form;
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
  std::string table = R"(<div class="box">
<h3>澜溪通卡充值服务网点</h3>
<table class="outlets" cellspacing="0" cellpadding="0">
<tr><th>编号</th><th>所在区</th><th>网点名称</th><th>地址</th><th>营业时间</th><th>服务项目</th></tr>
)";
  table.reserve(table.size() + static_cast<std::size_t>(rows) * 170);
  for (int i = 1; i <= rows; ++i) {
    std::string id = std::to_string(i);
    id.insert(0, id.size() < 5 ? 5 - id.size() : 0, '0');
    const auto n = static_cast<std::size_t>(i);
    table += (i % 2 != 0) ? R"(<tr class="r1"><td>)" : R"(<tr class="r0"><td>)";
    table += id;
    table += "</td><td>";
    table += kDistricts[n % kDistricts.size()];
    table += "</td><td>澜溪通第";
    table += id;
    table += "号服务网点</td><td>";
    table += kDistricts[n % kDistricts.size()];
    table += kStreets[n % kStreets.size()];
    table += std::to_string(n % 900 + 1);
    table += "号</td><td>";
    table += (i % 3 == 0) ? "09:00-18:00" : "08:30-17:30";
    table += "</td><td>";
    table += kServices[n % kServices.size()];
    table += "</td></tr>\n";
  }
  table += "</table>\n</div>\n";
  return table;
}

std::string PageBottom() {
  return R"(</div>
<div id="foot">
澜溪通卡服务中心　版权所有　客服热线：96000（08:00-20:00）<br>
地址：澜溪市滨江区中山路 1 号　邮编：310000　备案号：澜ICP备00000000号
</div>
</body>
</html>
)";
}

}  // namespace

std::string EncodeGbk(std::string_view utf8) {
  std::optional<LegacyCharset> gbk = LegacyCharset::Open("GBK");
  if (!gbk) throw std::runtime_error("GBK: ICU has no such converter");
  return gbk->EncodeWithSubstitute(FromUtf8(utf8), '?');
}

std::string CardPage(const Card& card) {
  std::string page = PageTop("澜溪通卡查询结果 - 澜溪通卡服务网");
  page += QueryForm(card.number);
  page += OutletTable(card.kind == CardKind::kLarge ? kLargeOutletRows : kOutletRows);
  page +=
      R"(<table class="result" width="600" border="0" cellspacing="1" cellpadding="6" bgcolor="#9CC5C9" align="center">
<tr><td class="th" bgcolor="#5AA5AD">澜溪通卡查询结果</td></tr>
<tr><td bgcolor='#E4F2F3'>卡号：)";
  page += card.number;
  page += "<br>卡内余额：";
  page += card.balance;
  page += "元<br>卡有效截止：";
  page += card.validUntil;
  page += R"(</td></tr></table><br>
<div class="tips"><b>温馨提示：</b><br>
1. 查询结果仅供参考，以卡片在刷卡机具上显示的余额为准。<br>
2. 卡片在有效截止日期后将无法使用，请及时到服务网点办理换卡手续。<br>
3. 当日充值金额可能在次日才能在本系统中查到。<br>
4. 如有疑问，请拨打客服热线 96000。
</div>
<p align="center"><a href="/lxtnet/index.jsp">返回首页</a></p>
)";
  page += PageBottom();
  return page;
}

Site::Site(const std::vector<Card>& cards) {
  for (const Card& card : cards) {
    cardReplies_[card.number] = card.kind == CardKind::kError
                                    ? StatusPage(500)
                                    : MakeReply(200, kGbkHtml, EncodeGbk(CardPage(card)));
  }

  std::string unknown = PageTop("澜溪通卡查询 - 澜溪通卡服务网");
  unknown += QueryForm("");
  unknown +=
      R"(<div class="msg">对不起，没有查到该卡信息。<br>请核对卡号后重新查询；新开卡片的信息可能在次日才能查到。</div>
<p align="center"><a href="/lxtnet/qryCard.do">重新查询</a></p>
)";
  unknown += PageBottom();
  unknownCard_ = MakeReply(200, kGbkHtml, EncodeGbk(unknown));

  std::string missing = PageTop("澜溪通卡查询 - 澜溪通卡服务网");
  missing += QueryForm("");
  missing += R"(<div class="msg">请输入澜溪通卡号。</div>
)";
  missing += PageBottom();
  missingNumber_ = MakeReply(200, kGbkHtml, EncodeGbk(missing));

  notFound_ = StatusPage(404);
  notAllowed_ = StatusPage(405, "Allow: GET\r\n");
  badRequest_ = StatusPage(400);
  headerTooLarge_ = StatusPage(431);
}

Reply Site::Answer(const RequestHead& request) const {
  const std::string_view path = TargetPath(request.target);
  const bool known = path == kQueryPath || path == "/";
  if (!known) return notFound_;
  if (request.method != "GET") return notAllowed_;
  if (path == "/") return HomePage(request.target);

  const auto number = QueryParameter(request.target, "cardno");
  if (!number || number->empty()) return missingNumber_;
  const auto card = cardReplies_.find(std::string(*number));
  return card == cardReplies_.end() ? unknownCard_ : card->second;
}

Reply Site::Refusal(int status) const { return status == 431 ? headerTooLarge_ : badRequest_; }

Reply Site::HomePage(std::string_view target) const {
  std::string page = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>澜溪通卡余额查询 - 软件主页</title>
<style>
body { max-width: 720px; margin: 40px auto; font-family: "Noto Sans CJK SC", sans-serif; color: #222; }
h1 { color: #2E8B94; }
.ver { padding: 12px; border: 1px solid #9CC5C9; background: #F4FAFA; }
</style>
</head>
<body>
<h1>澜溪通卡余额查询</h1>
<p>输入卡号，一键查询澜溪通卡的余额和有效截止日期。</p>
<div class="ver">
)";
  page += "<p>最新版本：";
  page += kLatestVersion;
  page += "</p>\n";
  if (const auto v = QueryParameter(target, "v"); v && !v->empty()) {
    page += "<p>您的版本：";
    page += ShowRaw(*v);
    page += "</p>\n<p>";
    page += *v == std::string(kProductCode) + std::string(kLatestVersion) ? "您使用的已是最新版本。"
                                                                          : "有新版本可供下载。";
    page += "</p>\n";
  }
  page += R"(</div>
<p>本页由演示用的本地服务器提供。</p>
</body>
</html>
)";
  return MakeReply(200, kUtf8Html, page);
}

}  // namespace lanxitong::standin
