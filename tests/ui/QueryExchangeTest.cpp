// The Query command end to end: the window's real card query against a
// scripted loopback server that plays the query server's reply bytes and
// records the requests.
#include <QDir>
#include <QTest>
#include <filesystem>
#include <string>

#include "query/QueryCard.h"
#include "tests/support/ScriptedServer.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MainWindow.h"

using namespace lanxitong;
using lanxitong::test::BoxCatcher;
using lanxitong::test::ScriptedReply;
using lanxitong::test::ScriptedServer;

namespace {

// Drives the main window's Query button against canned HTTP replies and checks what reaches the
// results box, the saved number and the server. A test creates its ScriptedServer first, because
// Start needs the port, then fills the card number box and clicks. A BoxCatcher, where one is
// used, is in place before the click. The command has ended when the click returns, so results can
// be read at once, while connections that are expected are waited for.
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

class QueryExchangeTest : public QObject, private test::WindowFixture {
  Q_OBJECT
 private:
  // The window with the real card query, pointed at a loopback port.
  void Start(std::uint16_t port) {
    // Only the server address and the query function are replaced; the other seams stay as they
    // come.
    MainWindow::Seams seams = Seams();
    seams.queryServer = QueryServer{{"127.0.0.1", port}, false};
    seams.queryCard = [](std::u16string_view text, const QueryEndpoint& server,
                         QueryCancel& cancel) {
      QueryLimits limits;
      // Fixed limits of 5 seconds to connect and 10 for the exchange make a stuck query end as a
      // failure instead of holding up the test run.
      limits.connectTimeout = std::chrono::milliseconds(5'000);
      limits.exchangeTimeout = std::chrono::milliseconds(10'000);
      // The window's own cancel object is passed on, so the query still answers to the window that
      // started it.
      return QueryCard(text, server, limits, &cancel);
    };
    // The qualified name picks the fixture's Start, which the one-argument Start of this class
    // hides.
    WindowFixture::Start(seams);
  }
  MainWindow* W() const { return Window(); }

 private slots:
  // QTest calls init and cleanup around every test and every data row. The window is opened later,
  // by Start, once the port is known.
  void init() { StartTest(); }
  void cleanup() { EndTest(); }

  void resultLinesAppended() {
    // The two replies differ only in the balance, 12.34 and then 12.30, so the box shows both that
    // the second result is added below the first and that the order is right.
    ScriptedServer server(
        {ScriptedReply::Bytes(Reply(ResultPage("10000001", "12.34", "2030-12-31"))),
         ScriptedReply::Bytes(Reply(ResultPage("10000001", "12.30", "2030-12-31")))});
    Start(server.Port());
    W()->cardNumberBox()->setEditText("1000 0001");
    ClickQuery();
    ClickQuery();
    QTRY_COMPARE(server.Connections(), size_t(2));
    QCOMPARE(W()->resultsView()->toPlainText(),
             QStringLiteral("卡号：10000001\n卡内余额：12.34元\n卡有效截止：2030-12-31\n"
                            "卡号：10000001\n卡内余额：12.30元\n卡有效截止：2030-12-31\n"));
    QCOMPARE(SavedNumber(), QStringLiteral("1000 0001"));  // saved as typed
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(2));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The space typed in "1000 0001" is gone from the request, while the saved number keeps it.
    QVERIFY2(requests[0].rfind("GET /lxtnet/qryCard.do?cardno=10000001 HTTP/1.1\r\n", 0) == 0,
             requests[0].c_str());
  }

  void noResultPageAddsNothing() {
    ScriptedServer server(ScriptedReply::Bytes(Reply("<html><body>系统繁忙</body></html>")));
    Start(server.Port());
    W()->cardNumberBox()->setEditText("123");
    BoxCatcher catcher;
    ClickQuery();
    // The command returns once the query has ended.
    QVERIFY(!W()->isQueryRunning());
    QTRY_COMPARE(server.Connections(), size_t(1));
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
    // The number is saved even though the reply held no record, so saving does not depend on the
    // query's outcome.
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
  }

  // Three kinds of failure: an error status, a status line without a number, and a body of 3 bytes
  // where 100 were announced.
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
    // Text already in the box shows that a failed query neither clears it nor adds so much as a
    // line break.
    W()->resultsView()->setPlainText("kept");
    W()->cardNumberBox()->setEditText("5");
    BoxCatcher catcher;
    ClickQuery();
    QVERIFY(!W()->isQueryRunning());
    // The connection proves that the request was made, so the silence comes from handling the
    // reply and not from a query that never started.
    QTRY_COMPARE(server.Connections(), size_t(1));
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(SavedNumber(), QStringLiteral("5"));
  }

  void unreachableServerAddsNothing() {
    // Nothing listens on this port, so the failure comes while connecting, before any reply
    // exists.
    Start(lanxitong::test::ClosedLoopbackPort());
    W()->cardNumberBox()->setEditText("10000001");
    BoxCatcher catcher;
    ClickQuery();
    QVERIFY(!W()->isQueryRunning());
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));
  }

  void writeFailureMakesNoRequest() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1", "1", "1"))));
    Start(server.Port());
    // A folder with the file's name makes writing Config.ini fail. It has to exist before the
    // click, which is when the number is saved.
    QVERIFY(QDir().mkdir(FolderPath("Config.ini")));
    W()->cardNumberBox()->setEditText("1");
    BoxCatcher catcher;
    ClickQuery();
    QVERIFY(catcher.Box().seen);
    QCOMPARE(catcher.Box().text,
             "Unable to write to " + QString::fromStdString(IniPath().string()) + ".");
    // The command has ended without a query: none can come later.
    QVERIFY(!W()->isQueryRunning());
    // No waiting is needed for a count of zero, as the query is already known not to be running.
    // Saving therefore comes before the request, and its failure stops the command.
    QCOMPARE(server.Connections(), size_t(0));
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
  }

  void emptyBoxMakesNoRequest() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1", "1", "1"))));
    Start(server.Port());
    BoxCatcher catcher;
    ClickQuery();
    QCOMPARE(catcher.Box().text, QStringLiteral("请输入澜溪通卡号."));
    QVERIFY(!W()->isQueryRunning());
    QCOMPARE(server.Connections(), size_t(0));
    // An empty number is refused before anything is saved, so the settings file is not even
    // created.
    QVERIFY(!std::filesystem::exists(IniPath()));
  }
};

LANXITONG_WINDOW_TEST_MAIN(QueryExchangeTest)

#include "QueryExchangeTest.moc"
