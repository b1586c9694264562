#include "ui/StatusTexts.h"

#include <new>

#include <lanxitong/BuildSettings.h>

#include "query/QueryCard.h"

namespace lanxitong {

QString QueryRunningText(const QString& number) {
  return QStringLiteral("正在查询 ") + number + QStringLiteral("…");
}

QString CardNotFoundText() { return QStringLiteral("未查到该卡的信息"); }

AskedServer BuiltInServer() {
  const QString host = QString::fromUtf8(QueryServerHost);
  return AskedServer{host, 8080, host == QStringLiteral("127.0.0.1")};
}

QString QueryFailureText(std::exception_ptr failure, const AskedServer& server) {
  const QString where = server.host + u':' + QString::number(server.port);
  const QString standIn =
      server.standIn ? QStringLiteral("（本版本询问本机的替身服务器 lanxitong-standin-server）")
                     : QString();
  try {
    std::rethrow_exception(failure);
  } catch (const QueryError& error) {
    switch (error.Kind()) {
      case HttpFailure::kResolve:
      case HttpFailure::kConnect:
        return QStringLiteral("无法连接查询服务器 ") + where + standIn;
      case HttpFailure::kTimeout:
        return QStringLiteral("查询服务器 ") + where + QStringLiteral(" 未及时应答") + standIn;
      case HttpFailure::kStatus:
        return error.Status() > 0
                   ? QStringLiteral("查询服务器返回错误（HTTP %1）").arg(error.Status())
                   : QStringLiteral("查询服务器返回错误");
      case HttpFailure::kReply:
        return QStringLiteral("无法读取查询服务器的应答");
      case HttpFailure::kCancelled:
        break;
    }
  } catch (const std::bad_alloc&) {
    return QStringLiteral("内存不足，查询失败");
  } catch (...) {
  }
  return QStringLiteral("查询失败");
}

QString NoBrowserText(const QString& link) {
  return QStringLiteral("无法打开浏览器，请访问 ") + link;
}

}  // namespace lanxitong
