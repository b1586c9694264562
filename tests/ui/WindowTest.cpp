// The main window on real widgets: layout, start-up, and every command. The
// card query is replaced by a recorder here; QueryExchangeTest runs the real
// exchange against a scripted loopback server.
#include <lanxitong/BuildSettings.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "settings/IniFile.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MainWindow.h"
#include "ui/Product.h"
#include "ui/Style.h"

using namespace lanxitong;
using lanxitong::test::BoxCatcher;

namespace {

// Receives the links that the desktop is asked to open.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
 public slots:
  void open(const QUrl& url) { links << url; }
};

QString Title() { return QStringLiteral("澜溪通卡余额查询"); }

}  // namespace

class WindowTest : public QObject, private test::WindowFixture {
  Q_OBJECT
 private:
  std::vector<QString> queried_;
  std::vector<std::optional<std::u16string>> answers_;  // played in order, then no result
  bool queryFails_ = false;

  // The settings in the test's folder; the query replaced by a recorder.
  MainWindow::Seams RecordingSeams() {
    MainWindow::Seams seams = Seams();
    seams.queryCard = [this](std::u16string_view text, const QueryEndpoint&,
                             QueryCancel&) -> std::optional<std::u16string> {
      queried_.push_back(QString::fromStdU16String(std::u16string(text)));
      if (queryFails_) throw std::runtime_error("connection refused");
      if (answers_.empty()) return std::nullopt;
      auto answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    return seams;
  }
  // Builds and shows the window as the program does, and activates it.
  void Start() { WindowFixture::Start(RecordingSeams()); }
  MainWindow* W() const { return Window(); }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  void PressTab() { QTest::keyClick(Focus(), Qt::Key_Tab); }
  // Types as the keyboard does: into the focus widget, which for the number
  // box is the combo box itself.
  void TypeIntoBox(const QString& text) {
    W()->cardNumberBox()->setFocus();
    QCOMPARE(Focus(), W()->cardNumberBox());
    QTest::keyClicks(Focus(), text);
  }
  void KeyIntoBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    W()->cardNumberBox()->setFocus();
    QTest::keyClick(Focus(), key, modifiers);
  }

 private slots:
  void init() {
    StartTest();
    queried_.clear();
    answers_.clear();
    queryFails_ = false;
  }
  void cleanup() { EndTest(); }

  // --- start-up and layout ---------------------------------------------
  void captionsAndPages() {
    Start();
    QCOMPARE(W()->windowTitle(), Title() + "1.0");
    QCOMPARE(W()->pages()->count(), 3);
    QCOMPARE(W()->pages()->widget(0), W()->queryPage());
    QCOMPARE(W()->pages()->widget(1), W()->noticePage());
    QCOMPARE(W()->pages()->widget(2), W()->aboutPage());
    QCOMPARE(W()->pages()->tabText(0), Title());
    QCOMPARE(W()->pages()->tabText(1), QStringLiteral("说明"));
    QCOMPARE(W()->pages()->tabText(2), QStringLiteral("关于"));
    QCOMPARE(W()->pages()->currentWidget(), W()->queryPage());
    QVERIFY(!IniExists());  // reading the saved number creates no file
  }

  void versionFromOnePlace() {
    // The caption names the product and its version with nothing between
    // (the update link reports the version too: updateLinkOpensMakerPage).
    // No control holds the version: a hidden text box would carry it where
    // a screen reader or a paste might meet it.
    MainWindow window(Seams());
    QCOMPARE(kProductVersion, QLatin1String("1.0"));
    QCOMPARE(window.windowTitle(), productTitle() + kProductVersion);
    QVERIFY(window.findChildren<QLineEdit*>().size() == 1);  // the number box's edit
    QCOMPARE(productTitle(), Title());
    QCOMPARE(kProductCode.toString(), QStringLiteral("lanxitong"));
    QCOMPARE(window.pages()->tabText(0), Title());
  }

  void controls() {
    Start();
    QVERIFY(W()->cardNumberBox()->isEditable());
    QCOMPARE(W()->cardNumberBox()->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(W()->cardNumberBox()->currentText(), QString());
    QCOMPARE(W()->cardNumberBox()->count(), 0);
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
    QCOMPARE(W()->resultsView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(W()->noticeView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!W()->resultsView()->isReadOnly());
    QVERIFY(!W()->noticeView()->isReadOnly());
    QCOMPARE(W()->makerAddressLabel()->text(), QString::fromUtf8(MakerWebHost));
    QCOMPARE(W()->cardNumberLabel()->text(), QStringLiteral("澜溪通号"));
    QCOMPARE(W()->quitButton()->text(), QStringLiteral("退出"));
    QCOMPARE(W()->updateButton()->text(), QStringLiteral("软件更新"));
    QCOMPARE(W()->queryButton()->text(), QStringLiteral("查询"));
    QCOMPARE(W()->clearButton()->text(), QStringLiteral("清空"));
    QCOMPARE(W()->queryGroup()->title(), QString());

    // The notice: 13 lines, each ending at a break of its own.
    const QStringList notice = W()->noticeView()->toPlainText().split('\n');
    QCOMPARE(notice.size(), 14);
    QCOMPARE(notice.last(), QString());
    QCOMPARE(notice.first(), QStringLiteral("温馨提示："));
    for (qsizetype i = 0; i < 13; ++i) {
      QVERIFY2(notice[i].size() >= 5 && notice[i].size() <= 30, qPrintable(notice[i]));
    }
    QVERIFY(notice[1].startsWith("1.") && notice[3].startsWith("2.") &&
            notice[5].startsWith("3.") && notice[12].startsWith("4."));

    // The status line's one text shows the whole contact line.
    auto* panel = W()->statusLine()->findChild<QLabel*>("statusLabel");
    QCOMPARE(panel, W()->statusLabel());
    QCOMPARE(panel->text(), QStringLiteral("联系我们：点击“软件更新”访问主页，欢迎提出意见和建议"));
    QVERIFY(panel->width() >= panel->sizeHint().width());
    QVERIFY(!W()->statusLine()->isSizeGripEnabled());

    // The window's font, taken by the controls (those on the pages, which the
    // dark style's sheet restyles, too) but not by the status line: 10
    // points, 13 pixels at 96 dots per inch, with stand-ins where the family
    // is missing.
    QCOMPARE(W()->font().families().value(0), QStringLiteral("微软雅黑"));
    // (Qt keeps the names of stand-ins in lower case.)
    QVERIFY(QFont::substitutes(QStringLiteral("微软雅黑"))
                .contains("Noto Sans CJK SC", Qt::CaseInsensitive));
    QCOMPARE(QFontInfo(W()->font()).pixelSize(), 13);
    for (QWidget* control :
         {static_cast<QWidget*>(W()->noticeView()), static_cast<QWidget*>(W()->resultsView()),
          static_cast<QWidget*>(W()->cardNumberBox()), static_cast<QWidget*>(W()->queryButton()),
          static_cast<QWidget*>(W()->quitButton()), static_cast<QWidget*>(W()->queryGroup()),
          static_cast<QWidget*>(W()->queryPage())}) {
      QCOMPARE(control->font().families().value(0), QStringLiteral("微软雅黑"));
      QCOMPARE(QFontInfo(control->font()).pixelSize(), 13);
    }
    QVERIFY(W()->statusLine()->font().pixelSize() != 13 ||
            W()->statusLine()->font().families().value(0) != "微软雅黑");
  }

  void geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("statusLine") << "statusLine" << QRect(0, 286, 420, 19);
    QTest::newRow("quitButton") << "quitButton" << QRect(303, 255, 75, 25);
    QTest::newRow("updateButton") << "updateButton" << QRect(213, 255, 75, 25);
    QTest::newRow("pages") << "pages" << QRect(0, 0, 420, 249);
    QTest::newRow("cardNumberLabel") << "cardNumberLabel" << QRect(16, 20, 52, 19);
    QTest::newRow("cardNumberBox") << "cardNumberBox" << QRect(74, 17, 132, 27);
    QTest::newRow("queryButton") << "queryButton" << QRect(226, 19, 58, 25);
    QTest::newRow("resultsView") << "resultsView" << QRect(3, 50, 406, 164);
    QTest::newRow("clearButton") << "clearButton" << QRect(302, 19, 59, 25);
    QTest::newRow("makerAddressLabel") << "makerAddressLabel" << QRect(123, 88, 110, 19);
  }
  void geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    Start();
    auto* widget = W()->findChild<QWidget*>(name);  // by its role name
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
  }

  void fixedFrame() {
    Start();
    QCOMPARE(W()->size(), QSize(420, 305));
    QCOMPARE(W()->minimumSize(), QSize(420, 305));
    QCOMPARE(W()->maximumSize(), QSize(420, 305));
    const Qt::WindowFlags flags = W()->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!W()->windowIcon().isNull());
  }

  // Tab and Shift+Tab go round the same controls of each page in opposite
  // orders: 退出, 软件更新, the pages' tabs, the page's controls, the status
  // line (where outcomes are told), and round again.
  void focusAndTabOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");  // role names; "tabs" for the tab bar
    QTest::newRow("query page") << 0 << QStringList{"quitButton",    "updateButton", "tabs",
                                                    "cardNumberBox", "queryButton",  "resultsView",
                                                    "clearButton",   "statusLabel"};
    QTest::newRow("notice page") << 1
                                 << QStringList{"quitButton", "updateButton", "tabs", "noticeView",
                                                "statusLabel"};
    QTest::newRow("about page") << 2
                                << QStringList{"quitButton", "updateButton", "tabs",
                                               "makerAddressLabel", "statusLabel"};
  }
  void focusAndTabOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Start();
    QCOMPARE(Focus(), W()->quitButton());
    W()->pages()->setCurrentIndex(page);
    const auto name = [this](QWidget* widget) -> QString {
      if (!widget) return QStringLiteral("(none)");
      if (qobject_cast<QTabBar*>(widget) && W()->pages()->isAncestorOf(widget)) {
        return QStringLiteral("tabs");
      }
      // The number box's edit stands for the box.
      if (widget->parentWidget() == W()->cardNumberBox()) return W()->cardNumberBox()->objectName();
      return widget->objectName();
    };
    for (const bool forward : {true, false}) {
      W()->quitButton()->setFocus();
      QStringList seen{name(Focus())};
      for (int step = 0; step < order.size(); ++step) {
        QTest::keyClick(Focus(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        seen << name(Focus());
      }
      QStringList expected = order;
      if (!forward) std::reverse(expected.begin() + 1, expected.end());
      expected << order.front();  // round again
      QCOMPARE(seen, expected);
    }
  }

  void restoredNumber_data() {
    QTest::addColumn<QString>("ini");  // file content; "<none>" for no file
    QTest::addColumn<QString>("box");
    QTest::newRow("no file") << "<none>"
                             << "";
    QTest::newRow("no section") << "[other]\n卡号=123\n"
                                << "";
    QTest::newRow("empty key") << "[软件参数]\n卡号=\n"
                               << "";
    QTest::newRow("digits") << "[软件参数]\n卡号=10000001\n"
                            << "10000001";
    QTest::newRow("spaces and letters kept") << "[软件参数]\n卡号=12 ab.3x\n"
                                             << "12 ab.3x";
    QTest::newRow("chinese") << "[软件参数]\n卡号=卡号一\n"
                             << "卡号一";
  }
  void restoredNumber() {
    QFETCH(QString, ini);
    QFETCH(QString, box);
    if (ini != "<none>") {
      QFile file(FolderPath("Config.ini"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(ini.toUtf8());
    }
    Start();
    QCOMPARE(W()->cardNumberBox()->currentText(), box);
    QCOMPARE(W()->cardNumberBox()->count(), 0);
  }

  void failingSettingsAtStartAreShownAndWindowStillBuilt() {
    MainWindow::Seams seams = RecordingSeams();
    seams.settingsLocation = []() -> SettingsLocation {
      throw std::runtime_error("Settings unavailable");
    };
    BoxCatcher catcher;
    Build(seams);
    QVERIFY(catcher.Box().seen);
    QCOMPARE(catcher.Box().text, QStringLiteral("Settings unavailable."));
    QCOMPARE(catcher.Box().caption, QString());
    QCOMPARE(catcher.Box().icon, QMessageBox::Critical);
    QVERIFY(W());
    QCOMPARE(W()->windowTitle(), Title() + "1.0");  // the steps before the failure ran
    QCOMPARE(W()->cardNumberBox()->currentText(), QString());
  }

  void styleIsDark() {
    // The program applies the carried style before creating its window.
    QVERIFY(applyStyle("TabletDark"));
    Start();
    QVERIFY(W()->palette().color(QPalette::Window).lightness() < 60);
    QVERIFY(W()->palette().color(QPalette::WindowText).lightness() > 180);
    QVERIFY(W()->resultsView()->palette().color(QPalette::Base).lightness() < 60);
  }

  void runEndsWithCodeZeroWhenClosed_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Enter on the focused exit button") << 0;
    QTest::newRow("Space on the focused exit button") << 1;
    QTest::newRow("window closed (title bar, Alt+F4)") << 2;
  }
  void runEndsWithCodeZeroWhenClosed() {
    QFETCH(int, how);
    SaveNumber("777");
    const QByteArray before = IniBytes();
    MainWindow* window = Build(RecordingSeams());
    window->showCentred();
    // Queued: runs once the loop runs.
    QMetaObject::invokeMethod(
        window,
        [how, window] {
          window->activateWindow();
          if (how == 0) QTest::keyClick(window->quitButton(), Qt::Key_Return);
          if (how == 1) QTest::keyClick(window->quitButton(), Qt::Key_Space);
          if (how == 2) window->close();
        },
        Qt::QueuedConnection);
    QCOMPARE(test::ExecWithin(10'000), 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(IniBytes(), before);  // nothing written at exit
  }

  void shownCentredInWorkArea() {
    MainWindow* window = Build(RecordingSeams());
    window->showCentred();
    QRect shown;
    // Queued: runs once the loop runs, the window shown.
    QMetaObject::invokeMethod(
        window,
        [&shown, window] {
          shown = window->frameGeometry();
          window->close();
        },
        Qt::QueuedConnection);
    QCOMPARE(QApplication::exec(), 0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(shown.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(shown.center().y() - area.center().y()) <= 1);
  }

  // --- commands ------------------------------------------------------------
  void emptyBoxShowsMessageOnly() {
    Start();
    BoxCatcher catcher;
    ClickQuery();
    const auto& box = catcher.Box();
    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("请输入澜溪通卡号."));
    QCOMPARE(box.caption, QString());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.defaultButton, QStringLiteral("OK"));
    QCOMPARE(box.escapeButton, QStringLiteral("OK"));
    QVERIFY(!IniExists());
    QVERIFY(queried_.empty());
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
  }

  void numberSavedUnchangedAndQueried_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("digits") << "10000001";
    QTest::newRow("spaces") << " 1000 0001 ";
    QTest::newRow("only spaces") << "   ";
    QTest::newRow("only a period") << ".";
  }
  void numberSavedUnchangedAndQueried() {
    QFETCH(QString, number);
    Start();
    W()->cardNumberBox()->setEditText(number);
    ClickQuery();
    QCOMPARE(SavedNumber(), number);
    QCOMPARE(queried_.size(), size_t(1));
    QCOMPARE(queried_[0], number);
    QCOMPARE(W()->cardNumberBox()->currentText(), number);
  }

  void resultsAppendedByRule() {
    Start();
    W()->cardNumberBox()->setEditText("10000001");
    const std::u16string card =
        u"卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止日期：2030-12-31";
    answers_ = {card, card, u""};
    ClickQuery();
    ClickQuery();
    const QString lines =
        QStringLiteral("卡号：10000001\n卡内余额：12.34元\n卡有效截止日期：2030-12-31\n");
    QCOMPARE(W()->resultsView()->toPlainText(), lines + lines);
    ClickQuery();  // an empty result: one empty line
    QCOMPARE(W()->resultsView()->toPlainText(), lines + lines + "\n");
  }

  void resultAfterTextTypedByUser() {
    Start();
    W()->cardNumberBox()->setEditText("1");
    QTest::keyClicks(W()->resultsView(), "abc");
    answers_ = {u"R", u"S"};
    ClickQuery();
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("abc\nR"));
    ClickQuery();
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("abc\nR\nS"));
  }

  void noResultOrFailureAddsNothingAndShowsNothing_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("no result page") << false;
    QTest::newRow("query failed") << true;
  }
  void noResultOrFailureAddsNothingAndShowsNothing() {
    QFETCH(bool, fails);
    Start();
    queryFails_ = fails;
    W()->resultsView()->setPlainText("kept");
    W()->cardNumberBox()->setEditText("123");
    BoxCatcher catcher;
    ClickQuery();
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
    QCOMPARE(queried_.size(), size_t(1));
  }

  void writeFailureShowsErrorAndMakesNoRequest() {
    Start();
    QVERIFY(QDir().mkdir(FolderPath("Config.ini")));  // a folder where the file should be
    W()->cardNumberBox()->setEditText("123");
    {
      BoxCatcher catcher;
      ClickQuery();
      const auto& box = catcher.Box();
      QVERIFY(box.seen);
      const QString path = QString::fromStdString(IniPath().string());
      QCOMPARE(box.text, "Unable to write to " + path + ".");
      QCOMPARE(box.caption, QString());
      QCOMPARE(box.icon, QMessageBox::Critical);
      QCOMPARE(box.buttons, QStringList{"OK"});
    }
    QVERIFY(queried_.empty());
    QCOMPARE(W()->resultsView()->toPlainText(), QString());

    // The window works as before; the next query writes again.
    QVERIFY(QDir().rmdir(FolderPath("Config.ini")));
    answers_ = {u"ok"};
    ClickQuery();
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("ok\n"));
  }

  // An installed copy: the administrator's file beside the executable gives
  // the start value, every query writes the user's own file (its folder made
  // by the first write), and the location is asked once for the whole run.
  void installedCopyStartsFromAdministratorsFileAndWritesOwn() {
    SaveNumber("111");
    const std::filesystem::path own(FolderPath("home/.config/lanxitong/Config.ini").toStdString());
    int asked = 0;
    MainWindow::Seams seams = RecordingSeams();
    seams.settingsLocation = [&] {
      ++asked;
      return SettingsLocation{IniPath(), own};
    };
    Build(seams);
    QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("111"));
    for (const char* number : {"222", "333"}) {
      const size_t before = queried_.size();
      W()->cardNumberBox()->setEditText(number);
      ClickQuery();
      QTRY_COMPARE(queried_.size(), before + 1);
      QCOMPARE(QString::fromStdU16String(IniFile(own).ReadString(u"软件参数", u"卡号", u"")),
               QString::fromLatin1(number));
    }
    QCOMPARE(SavedNumber(), QStringLiteral("111"));  // the administrator's file is untouched
    QCOMPARE(asked, 1);
  }

  void keyFilter() {
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    TypeIntoBox("12a3.4 5");
    QCOMPARE(edit->text(), QStringLiteral("123.45"));
    KeyIntoBox(Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("123.4"));
    TypeIntoBox("-+,/:xyzXYZ");
    QCOMPARE(edit->text(), QStringLiteral("123.4"));
    // Keys that type no character work as usual.
    KeyIntoBox(Qt::Key_Home);
    KeyIntoBox(Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("23.4"));
    KeyIntoBox(Qt::Key_Right);
    KeyIntoBox(Qt::Key_9);
    QCOMPARE(edit->text(), QStringLiteral("293.4"));
    KeyIntoBox(Qt::Key_End);
    KeyIntoBox(Qt::Key_Left);
    KeyIntoBox(Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("2934"));
    // Digits of other scripts and full-width forms are discarded.
    for (QChar c : QStringLiteral("１２٣")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(W()->cardNumberBox(), &press);
    }
    QCOMPARE(edit->text(), QStringLiteral("2934"));
  }

  void controlCharactersDiscarded() {
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    QGuiApplication::clipboard()->setText("55");
    W()->cardNumberBox()->setEditText("12");
    W()->cardNumberBox()->setFocus();
    edit->selectAll();
    KeyIntoBox(Qt::Key_C, Qt::ControlModifier);
    KeyIntoBox(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("55"));
    KeyIntoBox(Qt::Key_End);
    KeyIntoBox(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    // The same key events as a desktop sends them, with the control character as text.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(W()->cardNumberBox(), &paste);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QApplication::sendEvent(edit, &paste);  // and sent to the edit itself
    QCOMPARE(edit->text(), QStringLiteral("12"));
    // Ctrl+A types the control character 1: discarded, nothing is selected.
    edit->deselect();
    KeyIntoBox(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(edit->text(), QStringLiteral("12"));
  }

  void inputMethodCommitFiltered() {
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    W()->cardNumberBox()->setFocus();
    QInputMethodEvent chinese;
    chinese.setCommitString(QStringLiteral("卡号１２"));
    QApplication::sendEvent(W()->cardNumberBox(), &chinese);
    QCOMPARE(edit->text(), QString());
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("1一2.。3"));
    QApplication::sendEvent(edit, &mixed);  // sent to the edit itself
    QCOMPARE(edit->text(), QStringLiteral("12.3"));
  }

  void pasteAndRestoreAreNotFiltered() {
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    QGuiApplication::clipboard()->setText("ab 12");
    edit->paste();  // QLineEdit's own paste
    QCOMPARE(edit->text(), QStringLiteral("ab 12"));
    // Shift+Insert types no character: the edit pastes, unfiltered.
    edit->clear();
    KeyIntoBox(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(edit->text(), QStringLiteral("ab 12"));
  }

  // Pasted or dropped text goes into the number box up to its first line
  // break (CR or LF), by every way of pasting, at the cursor or in place of
  // the selection; what stands before it is not filtered, and an empty
  // clipboard pastes nothing.
  void pastedTextTakesFirstLine_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");      // -1: all selected; drop, middle button: the end
    QTest::addColumn<QString>("pasted");  // empty: nothing on the clipboard
    QTest::addColumn<QString>("after");
    const struct {
      const char* name;
      QString before;
      int cursor;
      QString pasted;
      QString after;
    } cases[] = {
        {"LF", "", 0, "10000002\n", "10000002"},
        {"CR LF", "", 0, "10000002\r\n", "10000002"},
        {"two lines", "", 0, "1\n2", "1"},
        {"lone CR", "", 0, "12\r34", "12"},
        {"other characters kept", "", 0, "ab 12\u2028x\n", "ab 12\u2028x"},
        {"line break first", "7", 1, "\n5", "7"},
        {"into the text", "12", 1, "3\n4", "132"},
        {"over the selection", "999", -1, "5\r\n", "5"},
        {"line break only, over the selection", "999", -1, "\r\n", ""},
        {"empty clipboard", "12", 2, "", "12"},
    };
    for (const char* how : {"Shift+Insert", "menu", "drop", "middle button"}) {
      const bool atEnd =
          std::string_view(how) == "drop" || std::string_view(how) == "middle button";
      for (const auto& row : cases) {
        if (atEnd && row.cursor != row.before.size()) continue;
        QTest::addRow("%s, %s", how, row.name)
            << QString::fromLatin1(how) << row.before << row.cursor << row.pasted << row.after;
      }
    }
  }
  void pastedTextTakesFirstLine() {
    QFETCH(QString, how);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    W()->cardNumberBox()->setFocus();
    W()->cardNumberBox()->setEditText(before);
    if (cursor < 0) {
      edit->selectAll();
    } else {
      edit->setCursorPosition(cursor);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto offer = [&](QClipboard::Mode mode) {
      if (pasted.isEmpty()) {
        clipboard->clear(mode);
      } else {
        clipboard->setText(pasted, mode);
      }
    };
    const QPoint end(edit->width() - 2, edit->height() / 2);
    if (how == QLatin1String("Shift+Insert")) {
      offer(QClipboard::Clipboard);
      QTest::keyClick(W()->cardNumberBox(), Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == QLatin1String("menu")) {
      offer(QClipboard::Clipboard);
      QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, end, edit->mapToGlobal(end));
      QApplication::sendEvent(edit, &menuEvent);
      QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QAction* paste = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
      }
      QVERIFY(paste);
      QCOMPARE(paste->isEnabled(), !pasted.isEmpty());
      if (paste->isEnabled()) paste->trigger();
      menu->close();
    } else if (how == QLatin1String("drop")) {
      QMimeData data;
      data.setText(pasted);
      // The box takes text drops: its drag enter makes it the drop's target.
      QDragEnterEvent enter(end, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(end, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &drop);
      QVERIFY(drop.isAccepted());
    } else {
      // Only where the platform has a selection to paste (X11); elsewhere the
      // middle button pastes nothing.
      offer(QClipboard::Selection);
      if (!clipboard->supportsSelection()) after = before;
      QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, end);
    }
    QCOMPARE(edit->text(), after);
    QCOMPARE(W()->cardNumberBox()->currentText(), after);
  }

  // A drop onto the number box asks the drag source for its text once: each
  // question may wait on another program (X11), so a second one doubles the
  // time a hanging source freezes the window.
  void dropAsksTheSourceOnce_data() {
    QTest::addColumn<QByteArray>("dropped");
    QTest::addColumn<QString>("after");
    QTest::newRow("one line") << QByteArray("10000003") << QStringLiteral("10000003");
    QTest::newRow("with a line break")
        << QByteArray("10000003\nrest") << QStringLiteral("10000003");
  }
  void dropAsksTheSourceOnce() {
    QFETCH(QByteArray, dropped);
    QFETCH(QString, after);
    // Counts the questions for data, as a drag source would see them.
    class CountingMimeData : public QMimeData {
     public:
      explicit CountingMimeData(QByteArray text) : text_(std::move(text)) {}
      QStringList formats() const override { return {QStringLiteral("text/plain")}; }
      bool hasFormat(const QString& format) const override { return formats().contains(format); }
      mutable int retrieved = 0;

     protected:
      QVariant retrieveData(const QString&, QMetaType) const override {
        ++retrieved;
        return text_;
      }

     private:
      QByteArray text_;
    };
    Start();
    QLineEdit* edit = W()->cardNumberBox()->lineEdit();
    edit->clear();
    CountingMimeData data(dropped);
    const QPoint end(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    QCOMPARE(data.retrieved, 1);
    QCOMPARE(edit->text(), after);
  }

  // A number copied as a line is saved and queried as the number.
  void pastedLineIsQueried() {
    Start();
    QGuiApplication::clipboard()->setText(QStringLiteral("10000002\r\n"));
    KeyIntoBox(Qt::Key_Insert, Qt::ShiftModifier);
    BoxCatcher catcher;
    ClickQuery();
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(queried_, std::vector<QString>{QStringLiteral("10000002")});
    QCOMPARE(SavedNumber(), QStringLiteral("10000002"));
  }

  void noDefaultOrCancelButton() {
    Start();
    W()->cardNumberBox()->setEditText("5");
    W()->cardNumberBox()->setFocus();
    QTest::keyClick(W()->cardNumberBox()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(W()->cardNumberBox()->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(W(), Qt::Key_Escape);
    QVERIFY(queried_.empty());
    QVERIFY(W()->isVisible());
    QCOMPARE(W()->cardNumberBox()->count(), 0);  // Enter adds no item
    QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("5"));

    // Enter and Space on a focused button run it. 查询 keeps the focus
    // through its query and after it, whatever the outcome, so the next key
    // runs the next query.
    answers_ = {u"a"};
    W()->queryButton()->setFocus();
    QTest::keyClick(W()->queryButton(), Qt::Key_Return);
    QCOMPARE(Focus(), W()->queryButton());
    WaitForQuery();
    QCOMPARE(queried_.size(), size_t(1));
    QCOMPARE(Focus(), W()->queryButton());
    QTest::keyClick(Focus(), Qt::Key_Space);  // no answer: not found
    WaitForQuery();
    QCOMPARE(queried_.size(), size_t(2));
    QCOMPARE(Focus(), W()->queryButton());
    queryFails_ = true;
    QTest::keyClick(Focus(), Qt::Key_Space);
    WaitForQuery();
    QCOMPARE(queried_.size(), size_t(3));
    QCOMPARE(Focus(), W()->queryButton());
    queryFails_ = false;
    W()->clearButton()->setFocus();
    QTest::keyClick(W()->clearButton(), Qt::Key_Return);
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
  }

  void doubleClickEmptiesBox() {
    SaveNumber("10000001");
    Start();
    QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("10000001"));
    QTest::mouseDClick(W()->cardNumberBox()->lineEdit(), Qt::LeftButton);
    QCOMPARE(W()->cardNumberBox()->currentText(), QString());
    QCOMPARE(W()->cardNumberBox()->count(), 0);
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));  // kept until the next query
  }

  void clearButtonEmptiesResultsOnly() {
    Start();
    W()->cardNumberBox()->setEditText("42");
    answers_ = {u"x\r\ny"};
    ClickQuery();
    QTest::keyClicks(W()->resultsView(), "typed");
    QTest::mouseClick(W()->clearButton(), Qt::LeftButton);
    QCOMPARE(W()->resultsView()->toPlainText(), QString());
    QCOMPARE(W()->cardNumberBox()->currentText(), QStringLiteral("42"));
    QCOMPARE(SavedNumber(), QStringLiteral("42"));
    answers_ = {u"z"};
    ClickQuery();
    QCOMPARE(W()->resultsView()->toPlainText(), QStringLiteral("z\n"));  // on the first line again
  }

  void exitButtonClosesWithoutWriting() {
    Start();
    W()->cardNumberBox()->setEditText("123");
    BoxCatcher catcher;
    QTest::mouseClick(W()->quitButton(), Qt::LeftButton);
    QVERIFY(!catcher.Box().seen);
    QVERIFY(!W()->isVisible());
    QVERIFY(!IniExists());
  }

  void updateLinkOpensMakerPage() {
    Start();
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    QTest::mouseClick(W()->updateButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(recorder.links.size(), 1);
    const QString base = "http://" + QString::fromUtf8(MakerWebHost) + "/?v=lanxitong";
    QCOMPARE(recorder.links[0].toString(), base + "1.0");
  }
};

LANXITONG_WINDOW_TEST_MAIN(WindowTest)

#include "WindowTest.moc"
