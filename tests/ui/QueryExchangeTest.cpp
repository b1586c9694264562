// The Query command end to end: the window's real card query against a
// scripted loopback server that plays the query server's reply bytes and
// records the requests.
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <string>

#include "query/QueryCard.h"
#include "settings/IniFile.h"
#include "tests/support/ScriptedServer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Unit1.h"
#include "ui/platform/Application.h"

using namespace lanxitong;
using lanxitong::test::BoxCatcher;
using lanxitong::test::ScriptedReply;
using lanxitong::test::ScriptedServer;

namespace {

std::string Reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A result page as the query server lays it out: the card's record is one
// table cell, its lines separated by <br>.
std::string ResultPage(const std::string& number, const std::string& balance,
                       const std::string& expiry) {
  return "<html><head><meta charset=\"utf-8\"></head><body><form action='q'></form>"
         "<table><tr><td bgcolor='#E4F2F3'>卡号：" +
         number + "<br>卡内余额：" + balance + "元<br>卡有效截止：" + expiry +
         "</td></tr></table><br><p><a href='/'>返回首页</a></p></body></html>";
}

}  // namespace

class QueryExchangeTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QTemporaryDir> dir_;

  std::filesystem::path IniPath() const {
    return std::filesystem::path(dir_->filePath("Config.ini").toStdString());
  }
  QString SavedNumber() const {
    return QString::fromStdU16String(
        IniFile(IniPath()).ReadString(u"软件参数", u"卡号", u"<none>"));
  }
  void Start(std::uint16_t port) {
    TForm1::Seams seams;
    seams.settingsLocation = [this] { return SettingsLocation{IniPath(), IniPath()}; };
    seams.queryCard = [port](std::u16string_view text) {
      QueryLimits limits;
      limits.connectTimeout = std::chrono::milliseconds(5'000);
      limits.exchangeTimeout = std::chrono::milliseconds(10'000);
      return QueryCard(text, QueryEndpoint{"127.0.0.1", port}, limits);
    };
    Application->CreateForm(Form1, seams);
    Form1->show();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    Application->Title = QString();
  }
  void cleanup() {
    Application->DestroyForms();
    Form1 = nullptr;
    SettingsIni.reset();
  }

  void resultLinesAppended() {
    ScriptedServer server(
        {ScriptedReply::Bytes(Reply(ResultPage("10000001", "12.34", "2030-12-31"))),
         ScriptedReply::Bytes(Reply(ResultPage("10000001", "12.30", "2030-12-31")))});
    Start(server.Port());
    Form1->ComboBox_Url->setEditText("1000 0001");
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(),
             QStringLiteral("卡号：10000001\n卡内余额：12.34元\n卡有效截止：2030-12-31\n"
                            "卡号：10000001\n卡内余额：12.30元\n卡有效截止：2030-12-31\n"));
    QCOMPARE(SavedNumber(), QStringLiteral("1000 0001"));  // saved as typed
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY2(requests[0].rfind("GET /lxtnet/qryCard.do?cardno=10000001 HTTP/1.1\r\n", 0) == 0,
             requests[0].c_str());
  }

  void noResultPageAddsNothing() {
    ScriptedServer server(ScriptedReply::Bytes(Reply("<html><body>系统繁忙</body></html>")));
    Start(server.Port());
    Form1->ComboBox_Url->setEditText("123");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
    QCOMPARE(server.Connections(), size_t(1));
  }

  void failuresAddNothingAndShowNothing_data() {
    QTest::addColumn<std::string>("reply");
    QTest::newRow("server error") << std::string(
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    QTest::newRow("broken reply") << std::string("HTTP/1.1 abc\r\n\r\n");
    QTest::newRow("cut short") << std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
  }
  void failuresAddNothingAndShowNothing() {
    QFETCH(std::string, reply);
    ScriptedServer server(ScriptedReply::Bytes(reply));
    Start(server.Port());
    Form1->Memo1->setPlainText("kept");
    Form1->ComboBox_Url->setEditText("5");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(SavedNumber(), QStringLiteral("5"));
  }

  void unreachableServerAddsNothing() {
    Start(lanxitong::test::ClosedLoopbackPort());
    Form1->ComboBox_Url->setEditText("10000001");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));
  }

  void writeFailureMakesNoRequest() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1", "1", "1"))));
    Start(server.Port());
    QVERIFY(QDir(dir_->path()).mkdir("Config.ini"));
    Form1->ComboBox_Url->setEditText("1");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QVERIFY(catcher.Box().seen);
    QCOMPARE(catcher.Box().text,
             "Unable to write to " + QString::fromStdString(IniPath().string()) + ".");
    QTest::qWait(50);
    QCOMPARE(server.Connections(), size_t(0));
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
  }

  void emptyBoxMakesNoRequest() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1", "1", "1"))));
    Start(server.Port());
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(catcher.Box().text, QStringLiteral("请输入澜溪通卡号."));
    QTest::qWait(50);
    QCOMPARE(server.Connections(), size_t(0));
    QVERIFY(!std::filesystem::exists(IniPath()));
  }
};

int main(int argc, char** argv) {
  int programNameOnly = 1;
  TApplication app(programNameOnly, argv);
  QueryExchangeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "QueryExchangeTest.moc"
