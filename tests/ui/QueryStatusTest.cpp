// The Query command with its query off the window's thread, against the
// scripted loopback server: the window lives on while the query runs, input
// made meanwhile is dropped, closing abandons the query, and the status bar
// tells each outcome while the results box keeps its rules. Also the
// window's accessible names, the left-button double-click, the results box's
// line breaks and Qt's own texts in the user's language.
#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "query/QueryCard.h"
#include "tests/support/ResultLinePages.h"
#include "tests/support/ScriptedServer.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/Product.h"
#include "ui/ResultLines.h"
#include "ui/StatusTexts.h"
#include "ui/Translations.h"

using namespace lanxitong;
using namespace std::chrono_literals;
using lanxitong::test::BoxCatcher;
using lanxitong::test::ScriptedReply;
using lanxitong::test::ScriptedServer;

namespace {

const QString kContactLine = QStringLiteral("联系我们：点击“软件更新”访问主页，欢迎提出意见和建议");

std::string Reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string ResultPage(const std::string& number) {
  return "<html><head><meta charset=\"utf-8\"></head><body><form action='q'></form>"
         "<table><tr><td bgcolor='#E4F2F3'>卡号：" +
         number +
         "<br>卡内余额：12.34元<br>卡有效截止：2030-12-31"
         "</td></tr></table><br><p><a href='/'>返回首页</a></p></body></html>";
}

QString ResultLines(const QString& number) {
  return QStringLiteral("卡号：") + number +
         QStringLiteral("\n卡内余额：12.34元\n卡有效截止：2030-12-31\n");
}

// Counts paint events on a window's widgets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == window_ || window_->isAncestorOf(static_cast<QWidget*>(watched)))) {
      ++paints;
    }
    return false;
  }
  int paints = 0;

 private:
  QWidget* window_;
};

}  // namespace

class QueryStatusTest : public QObject, private test::WindowFixture {
  Q_OBJECT
 private:
  QueryLimits limits_;
  // When set, the query waits for it before it asks the server.
  std::shared_future<void> gate_;

  // The window with the real card query against a loopback port, behind the
  // gate; `openLink` replaces the browser.
  void Start(std::uint16_t port, std::function<bool(const QString&)> openLink = {}) {
    MainWindow::Seams seams = Seams();
    seams.queryCard = [this](std::u16string_view text, const QueryEndpoint& server,
                             QueryCancel& cancel) {
      if (gate_.valid() && gate_.wait_for(20s) != std::future_status::ready) {
        throw std::runtime_error("the test never opened the gate");
      }
      return QueryCard(text, server, limits_, &cancel);
    };
    seams.openLink = std::move(openLink);
    seams.queryServer = QueryServer{{"127.0.0.1", port}, false};
    WindowFixture::Start(seams);
  }
  MainWindow* W() const { return Window(); }

 private slots:
  void init() {
    StartTest();
    limits_ = QueryLimits{};
    gate_ = {};
  }
  void cleanup() { EndTest(); }

  // While the query runs the window handles its events: timers fire, it
  // repaints, the status bar says what runs and the cursor is busy; a click
  // on 查询, a typed digit and a double-click on the box are dropped, and
  // minimising does not end the query.
  void windowLivesWhileQueryRuns() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("10000001"))));
    std::promise<void> open;
    gate_ = open.get_future().share();
    Start(server.Port());
    QCOMPARE(Status(), kContactLine);
    PaintCounter counter(W());

    int ticks = 0;
    int paintsAtStart = -1;
    bool opened = false;
    QString statusSeen;
    Qt::CursorShape cursorSeen = Qt::ArrowCursor;
    bool busyLook = false;
    QTimer observer;
    connect(&observer, &QTimer::timeout, this, [&] {
      if (opened || !Status().startsWith(QStringLiteral("正在查询"))) return;
      ++ticks;
      if (paintsAtStart < 0) {
        paintsAtStart = counter.paints;
        statusSeen = Status();
        if (QApplication::overrideCursor()) cursorSeen = QApplication::overrideCursor()->shape();
        // The controls the query conflicts with are disabled; 查询 keeps
        // the focus, enabled but inert, and looks and reports busy; 退出
        // and the tabs stay live.
        QAccessibleInterface* queryInterface =
            QAccessible::queryAccessibleInterface(W()->queryButton());
        busyLook = !W()->cardNumberBox()->isEnabled() && W()->queryButton()->isEnabled() &&
                   W()->queryButton()->hasFocus() &&
                   W()->queryButton()->property("busy").toBool() && queryInterface &&
                   queryInterface->state().busy && !W()->resultsView()->isEnabled() &&
                   !W()->clearButton()->isEnabled() && !W()->updateButton()->isEnabled() &&
                   W()->quitButton()->isEnabled() && W()->pages()->isEnabled();
        QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
        QTest::keyClick(W()->queryButton(), Qt::Key_Space);
        QTest::keyClick(W()->queryButton(), Qt::Key_Return);
        QTest::keyClick(W()->cardNumberBox(), Qt::Key_7);
        QTest::mouseDClick(W()->cardNumberBox()->lineEdit(), Qt::LeftButton);
        W()->showMinimized();
        W()->showNormal();
        W()->statusLine()->update();
        return;
      }
      if (counter.paints > paintsAtStart && ticks > 2) {
        opened = true;
        open.set_value();
      }
    });
    observer.start(5);
    Query(QStringLiteral("1000 0001"));
    observer.stop();
    if (!opened) open.set_value();

    QVERIFY(opened);
    QVERIFY(busyLook);
    QVERIFY(W()->queryButton()->isEnabled() && W()->updateButton()->isEnabled());
    QVERIFY(!W()->queryButton()->property("busy").toBool());
    QVERIFY(!QAccessible::queryAccessibleInterface(W()->queryButton())->state().busy);
    QCOMPARE(statusSeen, QStringLiteral("正在查询 1000 0001…"));
    QCOMPARE(cursorSeen, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("1000 0001"));
    QCOMPARE(W()->resultsView()->toPlainText(), ResultLines("10000001"));
    QCOMPARE(Status(), kContactLine);
    QCoreApplication::processEvents();
    QCOMPARE(server.Connections(), size_t(1));
    QCOMPARE(W()->resultsView()->toPlainText(), ResultLines("10000001"));
  }

  // A status text wider than the line (here: a long number being queried)
  // shows shortened in the middle; the tooltip, the accessible description
  // and Ctrl+C on it have the whole text.
  void longStatusShortenedNotCut() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1"))));
    std::promise<void> open;
    gate_ = open.get_future().share();
    Start(server.Port());
    const QString number(300, u'7');
    const QString whole = QStringLiteral("正在查询 ") + number + QStringLiteral("…");
    W()->cardNumberBox()->setEditText(number);
    QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
    QLabel* label = W()->statusLabel();
    const QString shown = label->text();
    QVERIFY(shown != whole);
    QVERIFY(shown.startsWith(QStringLiteral("正在查询 777")));
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    QCOMPARE(label->toolTip(), Qt::convertFromPlainText(whole));
    QCOMPARE(W()->statusText(), whole);
    QCOMPARE(label->accessibleDescription(), whole);
    label->setFocus();
    label->setSelection(0, 4);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    open.set_value();
    WaitForQuery();
  }

  // Markup in the card number (restored from the settings file, where
  // anything may stand) shows as the text it is: the status line and its
  // tooltip show the tags and load no image; every label of the window is
  // plain text.
  void markupInTheNumberShowsAsText() {
    const QString image = FolderPath(QStringLiteral("x.png"));
    const QString number =
        QStringLiteral("<b>BOLD</b><img src=\"") + image + QStringLiteral("\">1");
    SaveNumber(number);
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1"))));
    std::promise<void> open;
    gate_ = open.get_future().share();
    Start(server.Port());
    QCOMPARE(W()->cardNumberBox()->currentText(), number);
    QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
    const QString whole = queryRunningText(number);
    QLabel* label = W()->statusLabel();
    const QList<QLabel*> labels = W()->findChildren<QLabel*>();
    QVERIFY(labels.contains(label));
    for (const QLabel* each : labels) {
      QVERIFY2(each->textFormat() == Qt::PlainText, qPrintable(each->objectName()));
    }
    QCOMPARE(label->toolTip(), Qt::convertFromPlainText(whole));
    // What the tooltip shows when it pops up: the literal text, no image.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &help);
    QLabel* tip = nullptr;
    QTRY_VERIFY([&tip] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) {
          tip = qobject_cast<QLabel*>(widget);
        }
      }
      return tip != nullptr;
    }());
    QTextDocument shown;
    shown.setHtml(tip->text());
    QCOMPARE(shown.toPlainText(), whole);
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        QVERIFY(!fragment.fragment().charFormat().isImageFormat());
      }
    }
    QToolTip::hideText();
    QCOMPARE(label->text().left(12), whole.left(12));  // the line shows the tags too
    open.set_value();
    WaitForQuery();
  }

  // Closing the window during a query that the server never answers ends the
  // command at once: the query is abandoned, its thread joined, and nothing
  // more reaches the window.
  void closingAbandonsTheQuery() {
    ScriptedServer server(ScriptedReply::Silent());
    Start(server.Port());
    W()->resultsView()->setPlainText(QStringLiteral("kept"));
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
      if (!server.Requests().empty()) {
        closer.stop();
        W()->close();
      }
    });
    closer.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    Query(QStringLiteral("10000001"));
    QVERIFY2(elapsed.elapsed() < 10'000, "the closed window waited for the query");
    QVERIFY(!W()->isVisible());
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(Status(), QStringLiteral("正在查询 10000001…"));
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));
    QVERIFY(!QApplication::overrideCursor());
  }

  // A thread that cannot be started for the query (a limit on threads, made
  // here with a seccomp filter in the window program) ends the query as a
  // failed one: the status line tells it, no request was made, and the
  // program goes on to close normally.
  void threadThatCannotStart() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("10000001"))));
    QProcess program;
    program.setProgram(QStringLiteral(LANXITONG_WINDOW_DRIVER));
    program.setArguments({"--ini", FolderPath("Config.ini"), "--port",
                          QString::number(server.Port()), "--card", "10000001", "--refuse-threads",
                          "--quit-after-query"});
    program.start();
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForFinished(30'000));
    if (program.exitCode() == 77) QSKIP("this system cannot refuse threads (seccomp)");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).trimmed(),
             QStringLiteral("查询失败"));
    QCOMPARE(server.Connections(), size_t(0));
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));
  }

  // A message box that opens while a query runs takes keys and clicks as at
  // any other time.
  void messageBoxDuringQueryTakesInput_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Enter") << true;
    QTest::newRow("click") << false;
  }
  void messageBoxDuringQueryTakesInput() {
    QFETCH(bool, byKey);
    ScriptedServer server(ScriptedReply::Silent());
    Start(server.Port());
    W()->cardNumberBox()->setEditText(QStringLiteral("10000001"));
    QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!server.Requests().empty(), 20'000);
    QVERIFY(W()->isQueryRunning());
    bool answered = false;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (byKey) {
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
      }
      answered = !box->isVisible();
      if (!answered) box->reject();
    });
    showMessage(QStringLiteral("请输入澜溪通卡号."));
    QVERIFY(answered);
    QVERIFY(W()->isQueryRunning());
  }

  // 退出 during a query that the server never answers does what closing the
  // window does: the window closes, the program's loop ends with code 0 and
  // nothing more reaches the window. Every other input is still dropped.
  void quitDuringQueryEndsTheProgram_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("click") << 0;
    QTest::newRow("Space with the focus on 退出") << 1;
    QTest::newRow("Enter with the focus on 退出") << 2;
  }
  void quitDuringQueryEndsTheProgram() {
    QFETCH(int, how);
    ScriptedServer server(ScriptedReply::Silent());
    Start(server.Port());
    W()->resultsView()->setPlainText(QStringLiteral("kept"));
    W()->cardNumberBox()->setEditText(QStringLiteral("10000001"));
    bool othersDropped = false;
    bool quitClosed = false;
    bool queryReturned = false;
    QString statusAfter;
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&] {
      if (server.Requests().empty()) return;
      clicker.stop();
      // Real clicks and keys, through the window as the platform delivers them.
      QTest::mouseClick(W()->clearButton(), Qt::LeftButton);
      QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
      QTest::mouseClick(W()->updateButton(), Qt::LeftButton);
      QTest::mouseDClick(W()->cardNumberBox()->lineEdit(), Qt::LeftButton);
      QTest::mouseClick(W()->quitButton(), Qt::RightButton);
      // Keys to the disabled controls are dropped.
      QTest::keyClick(W()->cardNumberBox()->lineEdit(), Qt::Key_7);
      QTest::keyClick(W()->clearButton(), Qt::Key_Space);
      QTest::keyClick(W()->queryButton(), Qt::Key_Return);
      W()->quitButton()->setFocus();
      QStringList wrong;
      if (!W()->isVisible()) wrong << QStringLiteral("closed");
      if (W()->resultsView()->toPlainText() != QStringLiteral("kept")) wrong << "results changed";
      if (W()->cardNumberBox()->currentText() != QStringLiteral("10000001")) wrong << "box changed";
      if (!W()->quitButton()->hasFocus()) wrong << QStringLiteral("退出 has no focus");
      if (server.Connections() != 1) wrong << QStringLiteral("not one connection");
      othersDropped = wrong.isEmpty();
      if (!othersDropped) qWarning("%s", qPrintable(wrong.join(", ")));
      if (how == 0) {
        QTest::mouseClick(W()->quitButton(), Qt::LeftButton);
      } else {
        QTest::keyClick(W()->windowHandle(), how == 1 ? Qt::Key_Space : Qt::Key_Return);
      }
      quitClosed = !W()->isVisible();
      if (!quitClosed) W()->close();  // ends the loop all the same
    });
    QMetaObject::invokeMethod(
        this,
        [&] {
          clicker.start(5);
          QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
          queryReturned = true;
          statusAfter = Status();
        },
        Qt::QueuedConnection);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(test::ExecWithin(20'000), 0);
    QVERIFY(othersDropped);
    QVERIFY(quitClosed);
    QVERIFY(queryReturned);
    QVERIFY2(elapsed.elapsed() < 10'000, "the program waited for the query");
    QVERIFY(!W()->isQueryRunning());
    QCOMPARE(statusAfter, QStringLiteral("正在查询 10000001…"));
    QCOMPARE(Status(), statusAfter);
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(server.Connections(), size_t(1));
  }

  // The window program closed during a query exits with code 0 at once.
  void programClosedDuringQueryExitsWithZero() {
    ScriptedServer server(ScriptedReply::Silent());
    QProcess program;
    program.setProgram(QStringLiteral(LANXITONG_WINDOW_DRIVER));
    program.setArguments({"--ini", FolderPath("Config.ini"), "--port",
                          QString::number(server.Port()), "--card", "10000001",
                          "--close-on-input"});
    program.start();
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!server.Requests().empty(), 20'000);
    QElapsedTimer elapsed;
    elapsed.start();
    program.write("close\n");
    QVERIFY(program.waitForFinished(20'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(elapsed.elapsed() < 10'000, "the program waited for the query");
    QCOMPARE(server.Connections(), size_t(1));
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));
  }

  // Each outcome gives its status text; the results box follows its old rules (a
  // failure or a page without a result adds nothing).
  void outcomeStatus_data() {
    QTest::addColumn<int>("kind");  // 0 scripted reply, 1 closed port
    QTest::addColumn<std::string>("reply");
    QTest::addColumn<QString>("resultsBefore");
    QTest::addColumn<QString>("resultsAfter");
    QTest::addColumn<QString>("status");
    const std::string silent;
    QTest::newRow("result") << 0 << Reply(ResultPage("42")) << QString()
                            << ResultLines(QStringLiteral("42")) << kContactLine;
    QTest::newRow("result after typed text")
        << 0 << Reply(ResultPage("42")) << QStringLiteral("abc")
        << QStringLiteral("abc\n") + ResultLines(QStringLiteral("42")).chopped(1) << kContactLine;
    QTest::newRow("not found") << 0 << Reply("<html><body>没有查到该卡信息</body></html>")
                               << QStringLiteral("kept\n") << QStringLiteral("kept\n")
                               << QStringLiteral("未查到该卡的信息");
    // PORT stands for the port asked.
    QTest::newRow("refused") << 1 << silent << QStringLiteral("kept") << QStringLiteral("kept")
                             << QStringLiteral("无法连接查询服务器 127.0.0.1:PORT");
    QTest::newRow("time-out") << 2 << silent << QStringLiteral("kept") << QStringLiteral("kept")
                              << QStringLiteral("查询服务器 127.0.0.1:PORT 未及时应答");
    QTest::newRow("HTTP 500") << 0
                              << std::string(
                                     "HTTP/1.1 500 Internal Server Error\r\nContent-Length: "
                                     "0\r\n\r\n")
                              << QStringLiteral("kept") << QStringLiteral("kept")
                              << QStringLiteral("查询服务器返回错误（HTTP 500）");
    QTest::newRow("HTTP 404") << 0 << std::string("HTTP/1.1 404 Not Found\r\n\r\n") << QString()
                              << QString() << QStringLiteral("查询服务器返回错误（HTTP 404）");
    QTest::newRow("unreadable reply")
        << 0 << std::string("HTTP/1.1 abc\r\n\r\n") << QStringLiteral("kept")
        << QStringLiteral("kept") << QStringLiteral("无法读取查询服务器的应答");
    QTest::newRow("reply over a bound")
        << 0 << std::string("HTTP/1.1 200 OK\r\nX: ") + std::string(20000, 'x') + "\r\n\r\n"
        << QStringLiteral("kept") << QStringLiteral("kept")
        << QStringLiteral("无法读取查询服务器的应答");
  }
  void outcomeStatus() {
    QFETCH(int, kind);
    QFETCH(std::string, reply);
    QFETCH(QString, resultsBefore);
    QFETCH(QString, resultsAfter);
    QFETCH(QString, status);
    std::unique_ptr<ScriptedServer> server;
    std::uint16_t port = 0;
    if (kind == 1) {
      port = lanxitong::test::ClosedLoopbackPort();
    } else {
      server = std::make_unique<ScriptedServer>(kind == 2 ? ScriptedReply::Silent()
                                                          : ScriptedReply::Bytes(reply));
      port = server->Port();
      // A short bound for the silent server only: an answer must not run
      // into it on a slow build (seen: the sanitizer build, not found after
      // 300 ms on a loaded machine, reported as a time-out).
      if (kind == 2) limits_.exchangeTimeout = 300ms;
    }
    Start(port);
    W()->resultsView()->setPlainText(resultsBefore);
    W()->statusLabel()->setText(QStringLiteral("earlier status"));
    BoxCatcher catcher;
    Query(QStringLiteral("42"));
    QCOMPARE(Status(), QString(status).replace(QStringLiteral("PORT"), QString::number(port)));
    QCOMPARE(W()->resultsView()->toPlainText(), resultsAfter);
    QCOMPARE(SavedNumber(), QStringLiteral("42"));
    QVERIFY(!catcher.Box().seen);
  }

  // No connection and no answer in time name the server asked, and in a
  // demonstration build (the loopback default) say that the stand-in server,
  // the only one that answers there, does not run or answer; other failures
  // name no server.
  void failureTextsNameTheServer_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("standIn");
    QTest::addColumn<QString>("text");
    const int resolve = int(HttpFailure::kResolve), connect = int(HttpFailure::kConnect),
              timeout = int(HttpFailure::kTimeout), reply = int(HttpFailure::kReply);
    QTest::newRow("refused, real server")
        << connect << false << QStringLiteral("无法连接查询服务器 query.example.cn:8080");
    QTest::newRow("name not found, real server")
        << resolve << false << QStringLiteral("无法连接查询服务器 query.example.cn:8080");
    QTest::newRow("time-out, real server")
        << timeout << false << QStringLiteral("查询服务器 query.example.cn:8080 未及时应答");
    QTest::newRow("refused, stand-in")
        << connect << true << QStringLiteral("替身服务器 query.example.cn:8080 未运行（演示版）");
    QTest::newRow("time-out, stand-in")
        << timeout << true
        << QStringLiteral("替身服务器 query.example.cn:8080 未及时应答（演示版）");
    QTest::newRow("unreadable reply, stand-in")
        << reply << true << QStringLiteral("无法读取查询服务器的应答");
  }
  void failureTextsNameTheServer() {
    QFETCH(int, kind);
    QFETCH(bool, standIn);
    QFETCH(QString, text);
    const QueryServer server{{"query.example.cn", 8080}, standIn};
    QCOMPARE(queryFailureText(DescribeFailure(std::make_exception_ptr(
                                  QueryError(static_cast<HttpFailure>(kind), "x"))),
                              server),
             text);
  }

  // The default build asks the loopback default, the stand-in server.
  void builtInServerIsTheStandIn() {
    const QueryServer server = BuiltInQueryServer();
    QCOMPARE(server.endpoint.port, 8080);
    QCOMPARE(server.demonstration, server.endpoint.host == "127.0.0.1");
    QCOMPARE(QString::fromStdString(server.Name()),
             QString::fromStdString(server.endpoint.host) + QStringLiteral(":8080"));
  }

  // A failure's status stays until the next query, whose result brings the
  // contact line back.
  void statusLastsUntilTheNextQuery() {
    ScriptedServer server({ScriptedReply::Bytes("HTTP/1.1 503 Busy\r\n\r\n"),
                           ScriptedReply::Bytes(Reply(ResultPage("7")))});
    Start(server.Port());
    Query(QStringLiteral("7"));
    QCOMPARE(Status(), QStringLiteral("查询服务器返回错误（HTTP 503）"));
    QTest::mouseClick(W()->clearButton(), Qt::LeftButton);
    W()->pages()->setCurrentIndex(1);
    W()->pages()->setCurrentIndex(0);
    QCOMPARE(Status(), QStringLiteral("查询服务器返回错误（HTTP 503）"));
    Query(QStringLiteral("7"));
    QCOMPARE(Status(), kContactLine);
    QCOMPARE(W()->resultsView()->toPlainText(), ResultLines(QStringLiteral("7")));
  }

  // The empty box and a failed write keep their boxes and make no request;
  // the status bar is left as it was.
  void noQueryNoStatus() {
    ScriptedServer server(ScriptedReply::Bytes(Reply(ResultPage("1"))));
    Start(server.Port());
    {
      BoxCatcher catcher;
      QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
      QCOMPARE(catcher.Box().text, QStringLiteral("请输入澜溪通卡号."));
    }
    QCOMPARE(Status(), kContactLine);
    QVERIFY(QDir().mkdir(FolderPath("Config.ini")));
    {
      BoxCatcher catcher;
      Query(QStringLiteral("1"));
      QVERIFY(catcher.Box().seen);
      QVERIFY(catcher.Box().text.startsWith(QStringLiteral("Unable to write to ")));
    }
    QCOMPARE(Status(), kContactLine);
    QCOMPARE(server.Connections(), size_t(0));
  }

  // 软件更新 with no browser says so and shows the address; with one, the
  // status bar is left alone.
  void updateLinkWithoutBrowser() {
    QString asked;
    bool opens = false;
    Start(lanxitong::test::ClosedLoopbackPort(), [&](const QString& link) {
      asked = link;
      return opens;
    });
    QTest::mouseClick(W()->updateButton(), Qt::LeftButton);
    QVERIFY(asked.endsWith(QStringLiteral("/?v=lanxitong") + kProductVersion));
    QCOMPARE(Status(), QStringLiteral("无法打开浏览器，请访问 ") + asked);
    // The address can be selected and copied, by mouse and by keyboard.
    QLabel* label = W()->statusLabel();
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    label->setFocus();
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(label->selectedText(), label->text());
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(asked));
    W()->statusLabel()->setText(kContactLine);
    opens = true;
    QTest::mouseClick(W()->updateButton(), Qt::LeftButton);
    QCOMPARE(Status(), kContactLine);
  }

  // Only the left button's double-click empties the number box.
  void doubleClickIsLeftButtonOnly() {
    Start(lanxitong::test::ClosedLoopbackPort());
    W()->cardNumberBox()->setEditText(QStringLiteral("123"));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      QTest::mouseDClick(W()->cardNumberBox()->lineEdit(), button);
      QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("123"));
    }
    QTest::mouseDClick(W()->cardNumberBox()->lineEdit(), Qt::LeftButton);
    QCOMPARE(W()->cardNumberBox()->currentText(), QString());
  }

  // Only CR LF, CR and LF start result lines; other separators stay inside the
  // line on screen.
  void resultLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");    // the box's text after the append
    QTest::addColumn<int>("screenLines");  // lines the first block shows
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb\n") << 1;
    QTest::newRow("lone CR, lone LF")
        << QStringLiteral("a\rb\nc") << QStringLiteral("a\nb\nc\n") << 1;
    QTest::newRow("U+2028") << QStringLiteral("a\u2028b") << QStringLiteral("a b\n") << 1;
    QTest::newRow("U+2029") << QStringLiteral("a\u2029b") << QStringLiteral("a b\n") << 1;
    QTest::newRow("NEL, VT, FF") << QStringLiteral("a\u0085b\u000Bc\u000Cd")
                                 << QStringLiteral("a\u0085b\u000Bc\u000Cd\n") << 1;
    QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c")
                                 << QStringLiteral("a\uFFFDb\uFFFDc\n") << 1;
  }
  void resultLineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(int, screenLines);
    QPlainTextEdit box;
    box.resize(400, 200);
    box.show();
    appendResultLines(&box, text);
    QCOMPARE(box.toPlainText(), plain);
    QCOMPARE(box.document()->blockCount(), int(plain.count(u'\n')) + 1);
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(box.document()->documentLayout());
    QVERIFY(layout);
    const QTextBlock first = box.document()->firstBlock();
    layout->ensureBlockLayout(first);
    QCOMPARE(first.layout()->lineCount(), screenLines);
  }

  // The pages whose records carry every kind of line break show in the box
  // as the lines lanxitong-query prints for them (tests/cli: the same pages).
  void resultLinesAsTheTerminalCommandShowsThem_data() {
    QTest::addColumn<int>("page");
    const auto& pages = test::ResultLinePages();
    for (std::size_t i = 0; i < pages.size(); ++i) QTest::newRow(pages[i].what) << int(i);
  }
  void resultLinesAsTheTerminalCommandShowsThem() {
    QFETCH(int, page);
    const test::ResultLinePage& shown = test::ResultLinePages()[std::size_t(page)];
    ScriptedServer server(ScriptedReply::Bytes(test::ResultLineReply(shown.body)));
    Start(server.Port());
    Query(QStringLiteral("1"));
    QStringList lines;
    for (const std::u16string& line : shown.lines) lines << QString::fromStdU16String(line);
    QCOMPARE(W()->resultsView()->toPlainText(), lines.join(u'\n') + u'\n');
  }

  // Every control that takes the focus has a name a screen reader can say;
  // the number box is named by its label, not by the number in it (its value),
  // with the label as its buddy; its edit is named too. The hidden version
  // field is not shown to assistive technology.
  void accessibleNames() {
    Start(lanxitong::test::ClosedLoopbackPort());
    W()->cardNumberBox()->setEditText(QStringLiteral("10000001"));
    const auto name = [](QObject* object) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
      return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    QCOMPARE(W()->cardNumberLabel()->buddy(), W()->cardNumberBox());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(W()->cardNumberBox());
    QVERIFY(box);
    bool labelled = false;
    for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
      labelled = labelled || other->object() == W()->cardNumberLabel();
    }
    QVERIFY(labelled);
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("澜溪通号"));
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("10000001"));
    QVERIFY(box->state().editable);
    QCOMPARE(box->childCount(), 2);
    QCOMPARE(box->child(1)->object(), W()->cardNumberBox()->lineEdit());
    QCOMPARE(box->indexOfChild(box->child(1)), 1);
    QCOMPARE(box->child(1)->parent(), box);
    QCOMPARE(name(W()->cardNumberBox()->lineEdit()), QStringLiteral("澜溪通号"));
    QCOMPARE(name(W()->resultsView()), QStringLiteral("查询结果"));
    QCOMPARE(name(W()->noticeView()), QStringLiteral("查询服务说明"));
    QCOMPARE(name(W()->queryButton()), QStringLiteral("查询"));
    QCOMPARE(name(W()->quitButton()), QStringLiteral("退出"));
    QCOMPARE(name(W()->queryPage()), QStringLiteral("查询"));
    QCOMPARE(name(W()->aboutPage()), QStringLiteral("关于"));
    QCOMPARE(name(W()->noticePage()), QStringLiteral("说明"));
    for (int page = 0; page < W()->pages()->count(); ++page) {
      W()->pages()->setCurrentIndex(page);
      for (QWidget* widget : W()->findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()) continue;
        QVERIFY2(!name(widget).isEmpty() && name(widget) != QStringLiteral("<none>"),
                 qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
      }
    }
    QAccessibleInterface* tabs =
        QAccessible::queryAccessibleInterface(W()->pages()->findChild<QTabBar*>());
    QVERIFY(tabs);
    QVERIFY(tabs->childCount() >= 3);  // the tabs, then the scroll buttons
    QCOMPARE(tabs->child(1)->text(QAccessible::Name), QStringLiteral("说明"));
  }

  // Qt's own texts follow the language when Qt has a translation for it; the
  // program's texts and the boxes' OK button stay as they are.
  void qtTextsInTheUsersLanguage() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_zh_CN.qm"))) {
      QSKIP("qt6-translations-l10n is not installed");
    }
    QVERIFY(!installQtTranslations(QLocale(QLocale::Zulu)));
    QVERIFY(installQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
    Start(lanxitong::test::ClosedLoopbackPort());
    std::unique_ptr<QMenu> menu(W()->cardNumberBox()->lineEdit()->createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    QVERIFY2(texts.join(' ').contains(QStringLiteral("复制")), qPrintable(texts.join(' ')));
    std::unique_ptr<QMenu> resultsMenu(W()->resultsView()->createStandardContextMenu());
    texts.clear();
    for (QAction* action : resultsMenu->actions()) texts << action->text();
    QVERIFY2(texts.join(' ').contains(QStringLiteral("全选")), qPrintable(texts.join(' ')));
    QCOMPARE(W()->queryButton()->text(), QStringLiteral("查询"));
    BoxCatcher catcher;
    QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
    QCOMPARE(catcher.Box().buttons, QStringList{QStringLiteral("OK")});
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
};

LANXITONG_WINDOW_TEST_MAIN(QueryStatusTest)

#include "QueryStatusTest.moc"
