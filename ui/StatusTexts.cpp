/*
 * Builds the translated status texts of a card query from the failure's kind and the server's
 * settings. queryFailureForms starts from queryFailureText and puts longer variants before it in
 * one case only. Translations are looked up at each call, so a text already returned does not
 * follow a later change of language.
 */
#include "ui/StatusTexts.h"

#include <QCoreApplication>

#include "query/QueryCard.h"

namespace lanxitong {

namespace {

// The translation context of the status line's texts.
class StatusTexts {
  // Gives the class a static tr() whose context is the name written here; catalogue entries are
  // found by it, so changing it loses their translations.
  Q_DECLARE_TR_FUNCTIONS(StatusTexts)
};

}  // namespace

QString queryRunningText(const QString& number) {
  return StatusTexts::tr("正在查询 %1…").arg(number);
}

QString cardNotFoundText() { return StatusTexts::tr("未查到该卡的信息"); }

QString queryFailureText(const QueryFailure& failure, const QueryServer& server) {
  const QString where = QString::fromStdString(server.Name());
  switch (failure.kind) {
    case QueryFailureKind::kResolve:
    case QueryFailureKind::kConnect:
      // Only the stand-in server answers a demonstration build: that it does
      // not run is the likely cause, and the user's remedy.
      return server.demonstration ? StatusTexts::tr("替身服务器 %1 未运行（演示版）").arg(where)
                                  : StatusTexts::tr("无法连接查询服务器 %1").arg(where);
    case QueryFailureKind::kTimeout:
      return server.demonstration ? StatusTexts::tr("替身服务器 %1 未及时应答（演示版）").arg(where)
                                  : StatusTexts::tr("查询服务器 %1 未及时应答").arg(where);
    case QueryFailureKind::kStatus:
      // A code that is zero or negative is left out of the text.
      return failure.status > 0
                 ? StatusTexts::tr("查询服务器返回错误（HTTP %1）").arg(failure.status)
                 : StatusTexts::tr("查询服务器返回错误");
    case QueryFailureKind::kReply:
      return StatusTexts::tr("无法读取查询服务器的应答");
    case QueryFailureKind::kMemory:
      return StatusTexts::tr("内存不足，查询失败");
    // These kinds share the general text after the switch, which also catches a value that no case
    // lists.
    case QueryFailureKind::kCancelled:
    case QueryFailureKind::kOther:
      break;
  }
  return StatusTexts::tr("查询失败");
}

QStringList queryFailureForms(const QueryFailure& failure, const QueryServer& server) {
  const QString text = queryFailureText(failure, server);
  // A timeout does not count as not running, so it brings no advice to start the server.
  const bool notRunning =
      failure.kind == QueryFailureKind::kResolve || failure.kind == QueryFailureKind::kConnect;
  if (!server.demonstration || !notRunning) return {text};
  const QString command = QStringLiteral("lanxitong-standin-server");
  // Passing both values to one arg() call fills the places in a single pass, so a "%2" inside the
  // server's name would stay as it is. The second form drops the address but keeps the command;
  // the last drops the command.
  return {StatusTexts::tr("替身服务器 %1 未运行（演示版），请运行 %2 启动它")
              .arg(QString::fromStdString(server.Name()), command),
          StatusTexts::tr("替身服务器未运行（演示版），请运行 %1").arg(command), text};
}

QString noBrowserText(const QString& link) {
  return StatusTexts::tr("无法打开浏览器，请访问 %1").arg(link);
}

}  // namespace lanxitong
