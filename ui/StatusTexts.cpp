#include "ui/StatusTexts.h"

#include <QCoreApplication>
#include <new>

#include "query/QueryCard.h"

namespace lanxitong {

namespace {

// The translation context of the status line's texts.
class StatusTexts {
  Q_DECLARE_TR_FUNCTIONS(StatusTexts)
};

}  // namespace

QString queryRunningText(const QString& number) {
  return StatusTexts::tr("正在查询 %1…").arg(number);
}

QString cardNotFoundText() { return StatusTexts::tr("未查到该卡的信息"); }

AskedServer builtInServer() {
  const QueryEndpoint server = BuiltInQueryServer();
  return AskedServer{QString::fromStdString(server.host), server.port,
                     IsStandInHost(server.host)};
}

QString queryFailureText(std::exception_ptr failure, const AskedServer& server) {
  const QString where = server.host + u':' + QString::number(server.port);
  try {
    std::rethrow_exception(failure);
  } catch (const QueryError& error) {
    switch (error.Kind()) {
      case HttpFailure::kResolve:
      case HttpFailure::kConnect:
        // In a demonstration build only the stand-in server answers: that
        // it does not run is the likely cause, and the user's remedy.
        return server.standIn ? StatusTexts::tr("替身服务器 %1 未运行（演示版）").arg(where)
                              : StatusTexts::tr("无法连接查询服务器 %1").arg(where);
      case HttpFailure::kTimeout:
        return server.standIn ? StatusTexts::tr("替身服务器 %1 未及时应答（演示版）").arg(where)
                              : StatusTexts::tr("查询服务器 %1 未及时应答").arg(where);
      case HttpFailure::kStatus:
        return error.Status() > 0
                   ? StatusTexts::tr("查询服务器返回错误（HTTP %1）").arg(error.Status())
                   : StatusTexts::tr("查询服务器返回错误");
      case HttpFailure::kReply:
        return StatusTexts::tr("无法读取查询服务器的应答");
      case HttpFailure::kCancelled:
        break;
    }
  } catch (const std::bad_alloc&) {
    return StatusTexts::tr("内存不足，查询失败");
  } catch (...) {
  }
  return StatusTexts::tr("查询失败");
}

QString noBrowserText(const QString& link) {
  return StatusTexts::tr("无法打开浏览器，请访问 %1").arg(link);
}

}  // namespace lanxitong
