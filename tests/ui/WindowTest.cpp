// The main window on real widgets: layout, start-up, and every command. The
// card query is replaced by a recorder here; QueryExchangeTest runs the real
// exchange against a scripted loopback server.
#include <lanxitong/BuildSettings.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QInputMethodEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "settings/IniFile.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Unit1.h"
#include "ui/platform/Application.h"
#include "ui/platform/Display.h"
#include "ui/platform/StyleManager.h"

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

class WindowTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::vector<QString> queried_;
  std::vector<std::optional<std::u16string>> answers_;  // played in order, then no result
  bool queryFails_ = false;

  std::filesystem::path IniPath() const {
    return std::filesystem::path(dir_->filePath("Config.ini").toStdString());
  }
  TForm1::Seams Seams() {
    TForm1::Seams seams;
    seams.settingsLocation = [this] { return SettingsLocation{IniPath(), IniPath()}; };
    seams.queryCard = [this](std::u16string_view text) -> std::optional<std::u16string> {
      queried_.push_back(QString::fromStdU16String(std::u16string(text)));
      if (queryFails_) throw std::runtime_error("connection refused");
      if (answers_.empty()) return std::nullopt;
      auto answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    return seams;
  }
  void SaveNumber(const QString& number) {
    IniFile(IniPath()).WriteString(u"软件参数", u"卡号", number.toStdU16String());
  }
  QString SavedNumber() const {
    return QString::fromStdU16String(
        IniFile(IniPath()).ReadString(u"软件参数", u"卡号", u"<none>"));
  }
  bool IniExists() const { return std::filesystem::exists(IniPath()); }
  // Creates the window as the program does, and shows and activates it.
  void Start() {
    Application->CreateForm(Form1, Seams());
    QVERIFY(Form1);
    Form1->show();
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
  }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  void PressTab() { QTest::keyClick(Focus(), Qt::Key_Tab); }
  // Types as the keyboard does: into the focus widget, which for the number
  // box is the combo box itself.
  void TypeIntoBox(const QString& text) {
    Form1->ComboBox_Url->setFocus();
    QCOMPARE(Focus(), Form1->ComboBox_Url);
    QTest::keyClicks(Focus(), text);
  }
  void KeyIntoBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Form1->ComboBox_Url->setFocus();
    QTest::keyClick(Focus(), key, modifiers);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    queried_.clear();
    answers_.clear();
    queryFails_ = false;
    Application->Title = QString();
  }
  void cleanup() {
    Application->DestroyForms();
    Form1 = nullptr;
    SettingsIni.reset();
  }

  // --- start-up and layout ---------------------------------------------
  void captionsAndPages() {
    Start();
    QCOMPARE(Form1->windowTitle(), Title() + "1.0");
    QCOMPARE(Form1->PageControl1->count(), 3);
    QCOMPARE(Form1->PageControl1->widget(0), Form1->TabSheet1);
    QCOMPARE(Form1->PageControl1->widget(1), Form1->TabSheet3);
    QCOMPARE(Form1->PageControl1->widget(2), Form1->TabSheet2);
    QCOMPARE(Form1->PageControl1->tabText(0), Title());
    QCOMPARE(Form1->PageControl1->tabText(1), QStringLiteral("说明"));
    QCOMPARE(Form1->PageControl1->tabText(2), QStringLiteral("关于"));
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    QCOMPARE(ProductCode, QStringLiteral("lanxitong"));
    QCOMPARE(ProductTitle, Title());
    QVERIFY(SettingsIni);
    QCOMPARE(SettingsIni->FileName(), IniPath());
    QVERIFY(!IniExists());  // creating the settings object touches no file
    QCOMPARE(Application->MainForm(), Form1);
  }

  void versionTextDrivesCaption() {
    // The caption reads the hidden edit's text when the window is created.
    // The handler works on the window it runs in; the global is not needed.
    TForm1 form(Seams());
    form.Edit_SoftVer->setText("2.5");
    form.FormCreate(&form);
    QCOMPARE(form.windowTitle(), Title() + "2.5");
    QCOMPARE(form.PageControl1->tabText(0), Title());
    QCOMPARE(Form1, nullptr);
  }

  void controls() {
    Start();
    QVERIFY(Form1->Edit_SoftVer->isHidden());
    QCOMPARE(Form1->Edit_SoftVer->text(), QStringLiteral("1.0"));
    QVERIFY(Form1->ComboBox_Url->isEditable());
    QCOMPARE(Form1->ComboBox_Url->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(Form1->ComboBox_Url->currentText(), QString());
    QCOMPARE(Form1->ComboBox_Url->count(), 0);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(Form1->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Form1->Memo2->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!Form1->Memo1->isReadOnly());
    QVERIFY(!Form1->Memo2->isReadOnly());
    for (QWidget* w :
         {static_cast<QWidget*>(Form1->ComboBox_Url), static_cast<QWidget*>(Form1->Memo1),
          static_cast<QWidget*>(Form1->Edit_SoftVer)}) {
      QCOMPARE(w->property("ImeName").toString(), QStringLiteral("中文(简体) - 百度输入法"));
    }
    QCOMPARE(Form1->Label1->text(), QString::fromUtf8(MakerWebHost));
    QCOMPARE(Form1->Label2->text(), QStringLiteral("澜溪通号"));
    QCOMPARE(Form1->Button1->text(), QStringLiteral("退出"));
    QCOMPARE(Form1->Button2->text(), QStringLiteral("软件更新"));
    QCOMPARE(Form1->Button3->text(), QStringLiteral("查询"));
    QCOMPARE(Form1->Button4->text(), QStringLiteral("清空"));
    QCOMPARE(Form1->GroupBox2->title(), QString());

    // The notice: 13 lines, each ending at a break of its own.
    const QStringList notice = Form1->Memo2->toPlainText().split('\n');
    QCOMPARE(notice.size(), 14);
    QCOMPARE(notice.last(), QString());
    QCOMPARE(notice.first(), QStringLiteral("温馨提示："));
    for (qsizetype i = 0; i < 13; ++i) {
      QVERIFY2(notice[i].size() >= 5 && notice[i].size() <= 30, qPrintable(notice[i]));
    }
    QVERIFY(notice[1].startsWith("1.") && notice[3].startsWith("2.") &&
            notice[5].startsWith("3.") && notice[12].startsWith("4."));

    // The status bar's one panel shows the whole contact line.
    auto* panel = Form1->StatusBar1->findChild<QLabel*>("StatusPanel");
    QVERIFY(panel);
    QVERIFY(!Form1->StatusBar1->panelText().isEmpty());
    QVERIFY(panel->width() >= panel->sizeHint().width());
    QVERIFY(!Form1->StatusBar1->isSizeGripEnabled());

    // The form's font, taken by the children but not by the status bar.
    QCOMPARE(Form1->font().families().value(0), QStringLiteral("微软雅黑"));
    QVERIFY(Form1->font().families().contains("Noto Sans CJK SC"));
    QCOMPARE(Form1->font().pixelSize(), 13);
    QCOMPARE(Form1->Memo2->font().pixelSize(), 13);
    QVERIFY(Form1->StatusBar1->font().pixelSize() != 13 ||
            Form1->StatusBar1->font().families().value(0) != "微软雅黑");
  }

  void geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 286, 420, 19);
    QTest::newRow("Button1") << "Button1" << QRect(303, 255, 75, 25);
    QTest::newRow("Button2") << "Button2" << QRect(213, 255, 75, 25);
    QTest::newRow("PageControl1") << "PageControl1" << QRect(0, 0, 420, 249);
    QTest::newRow("Label2") << "Label2" << QRect(16, 20, 52, 19);
    QTest::newRow("ComboBox_Url") << "ComboBox_Url" << QRect(74, 17, 132, 27);
    QTest::newRow("Button3") << "Button3" << QRect(226, 19, 58, 25);
    QTest::newRow("Memo1") << "Memo1" << QRect(3, 50, 406, 164);
    QTest::newRow("Button4") << "Button4" << QRect(302, 19, 59, 25);
    QTest::newRow("Label1") << "Label1" << QRect(123, 88, 110, 19);
    QTest::newRow("Edit_SoftVer") << "Edit_SoftVer" << QRect(86, 256, 121, 27);
  }
  void geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    Start();
    auto* widget = Form1->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
  }

  void fixedFrame() {
    Start();
    QCOMPARE(Form1->size(), QSize(420, 305));
    QCOMPARE(Form1->minimumSize(), QSize(420, 305));
    QCOMPARE(Form1->maximumSize(), QSize(420, 305));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!Form1->windowIcon().isNull());
  }

  void focusAndTabOrder() {
    Start();
    QCOMPARE(Focus(), Form1->Button1);
    PressTab();
    QCOMPARE(Focus(), Form1->Button2);
    PressTab();
    QVERIFY(Form1->PageControl1->isAncestorOf(Focus()));
    QVERIFY(qobject_cast<QTabBar*>(Focus()));
    PressTab();
    QVERIFY(Form1->ComboBox_Url->isAncestorOf(Focus()) || Focus() == Form1->ComboBox_Url);
    PressTab();
    QCOMPARE(Focus(), Form1->Button3);
    PressTab();
    QCOMPARE(Focus(), Form1->Memo1);
    PressTab();
    QCOMPARE(Focus(), Form1->Button4);
    PressTab();
    QCOMPARE(Focus(), Form1->Button1);  // Edit_SoftVer is never reached

    // On the instructions page the tab order runs through Memo2 only.
    Form1->PageControl1->setCurrentIndex(1);
    Form1->Button2->setFocus();
    PressTab();
    PressTab();
    QCOMPARE(Focus(), Form1->Memo2);
    PressTab();
    QCOMPARE(Focus(), Form1->Button1);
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
      QFile file(dir_->filePath("Config.ini"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(ini.toUtf8());
    }
    Start();
    QCOMPARE(Form1->ComboBox_Url->currentText(), box);
    QCOMPARE(Form1->ComboBox_Url->count(), 0);
  }

  void failingFormCreateIsShownAndWindowStillCreated() {
    TForm1::Seams seams = Seams();
    seams.settingsLocation = []() -> SettingsLocation {
      throw std::runtime_error("Settings unavailable");
    };
    BoxCatcher catcher;
    Application->CreateForm(Form1, seams);
    QVERIFY(catcher.Box().seen);
    QCOMPARE(catcher.Box().text, QStringLiteral("Settings unavailable."));
    QCOMPARE(catcher.Box().caption, QString());
    QCOMPARE(catcher.Box().icon, QMessageBox::Critical);
    QVERIFY(Form1);
    QCOMPARE(Application->MainForm(), Form1);
    QCOMPARE(Form1->windowTitle(), Title() + "1.0");  // the steps before the failure ran
    QCOMPARE(Form1->ComboBox_Url->currentText(), QString());
  }

  void styleIsDark() {
    // The program applies the carried style before creating its window.
    QVERIFY(TStyleManager::TrySetStyle("TabletDark", true));
    Start();
    QVERIFY(Form1->palette().color(QPalette::Window).lightness() < 60);
    QVERIFY(Form1->palette().color(QPalette::WindowText).lightness() > 180);
    QVERIFY(Form1->Memo1->palette().color(QPalette::Base).lightness() < 60);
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
    const QByteArray before = [&] {
      QFile f(dir_->filePath("Config.ini"));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Application->CreateForm(Form1, Seams());
    // Queued: runs once the loop runs.
    QMetaObject::invokeMethod(
        Form1,
        [how] {
          QApplication::setActiveWindow(Form1);
          if (how == 0) QTest::keyClick(Form1->Button1, Qt::Key_Return);
          if (how == 1) QTest::keyClick(Form1->Button1, Qt::Key_Space);
          if (how == 2) Form1->close();
        },
        Qt::QueuedConnection);
    QTimer watchdog;  // a loop that does not end fails the test instead of hanging it
    bool timedOut = false;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      Application->Terminate();
    });
    watchdog.start(10'000);
    QCOMPARE(Application->Run(), 0);
    QVERIFY(!timedOut);
    QCOMPARE(Application->MainForm(), nullptr);  // the windows are destroyed after the loop
    Form1 = nullptr;
    QFile after(dir_->filePath("Config.ini"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);  // nothing written at exit
  }

  void runCentresWindowInWorkArea() {
    Application->CreateForm(Form1, Seams());
    QRect shown;
    // Queued: runs once the loop runs, the window shown.
    QMetaObject::invokeMethod(
        Form1,
        [&shown] {
          shown = Form1->frameGeometry();
          Form1->close();
        },
        Qt::QueuedConnection);
    QCOMPARE(Application->Run(), 0);
    Form1 = nullptr;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(shown.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(shown.center().y() - area.center().y()) <= 1);
  }

  // --- commands ------------------------------------------------------------
  void emptyBoxShowsMessageOnly() {
    Start();
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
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
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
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
    IniFile* before = SettingsIni.get();
    Form1->ComboBox_Url->setEditText(number);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(SavedNumber(), number);
    QCOMPARE(queried_.size(), size_t(1));
    QCOMPARE(queried_[0], number);
    QVERIFY(SettingsIni.get() != before);  // a new settings object each query
    QCOMPARE(Form1->ComboBox_Url->currentText(), number);
  }

  void resultsAppendedByRule() {
    Start();
    Form1->ComboBox_Url->setEditText("10000001");
    const std::u16string card =
        u"卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止日期：2030-12-31";
    answers_ = {card, card, u""};
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    const QString lines =
        QStringLiteral("卡号：10000001\n卡内余额：12.34元\n卡有效截止日期：2030-12-31\n");
    QCOMPARE(Form1->Memo1->toPlainText(), lines + lines);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);  // an empty result: one empty line
    QCOMPARE(Form1->Memo1->toPlainText(), lines + lines + "\n");
  }

  void resultAfterTextTypedByUser() {
    Start();
    Form1->ComboBox_Url->setEditText("1");
    QTest::keyClicks(Form1->Memo1, "abc");
    answers_ = {u"R", u"S"};
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("abc\nR"));
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("abc\nR\nS"));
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
    Form1->Memo1->setPlainText("kept");
    Form1->ComboBox_Url->setEditText("123");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QVERIFY(!catcher.Box().seen);
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
    QCOMPARE(queried_.size(), size_t(1));
  }

  void writeFailureShowsErrorAndMakesNoRequest() {
    Start();
    QVERIFY(QDir(dir_->path()).mkdir("Config.ini"));  // a folder where the file should be
    Form1->ComboBox_Url->setEditText("123");
    {
      BoxCatcher catcher;
      QTest::mouseClick(Form1->Button3, Qt::LeftButton);
      const auto& box = catcher.Box();
      QVERIFY(box.seen);
      const QString path = QString::fromStdString(IniPath().string());
      QCOMPARE(box.text, "Unable to write to " + path + ".");
      QCOMPARE(box.caption, QString());
      QCOMPARE(box.icon, QMessageBox::Critical);
      QCOMPARE(box.buttons, QStringList{"OK"});
    }
    QVERIFY(queried_.empty());
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QVERIFY(SettingsIni);
    QCOMPARE(SettingsIni->FileName(), IniPath());

    // The window works as before; the next query writes again.
    QVERIFY(QDir(dir_->path()).rmdir("Config.ini"));
    answers_ = {u"ok"};
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(SavedNumber(), QStringLiteral("123"));
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("ok\n"));
  }

  // An installed copy: the administrator's file beside the executable gives
  // the start value, every query writes the user's own file (its folder made
  // by the first write), and the location is asked once for the whole run.
  void installedCopyStartsFromAdministratorsFileAndWritesOwn() {
    SaveNumber("111");
    const std::filesystem::path own(
        dir_->filePath("home/.config/lanxitong/Config.ini").toStdString());
    int asked = 0;
    TForm1::Seams seams = Seams();
    seams.settingsLocation = [&] {
      ++asked;
      return SettingsLocation{IniPath(), own};
    };
    Application->CreateForm(Form1, seams);
    QVERIFY(Form1);
    QCOMPARE(Form1->ComboBox_Url->currentText(), QStringLiteral("111"));
    for (const char* number : {"222", "333"}) {
      const size_t before = queried_.size();
      Form1->ComboBox_Url->setEditText(number);
      QTest::mouseClick(Form1->Button3, Qt::LeftButton);
      QTRY_COMPARE(queried_.size(), before + 1);
      QCOMPARE(QString::fromStdU16String(IniFile(own).ReadString(u"软件参数", u"卡号", u"")),
               QString::fromLatin1(number));
    }
    QCOMPARE(SavedNumber(), QStringLiteral("111"));  // the administrator's file is untouched
    QCOMPARE(asked, 1);
  }

  void keyFilter() {
    Start();
    QLineEdit* edit = Form1->ComboBox_Url->lineEdit();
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
      QApplication::sendEvent(Form1->ComboBox_Url, &press);
    }
    QCOMPARE(edit->text(), QStringLiteral("2934"));
  }

  void controlCharactersDiscarded() {
    Start();
    QLineEdit* edit = Form1->ComboBox_Url->lineEdit();
    QGuiApplication::clipboard()->setText("55");
    Form1->ComboBox_Url->setEditText("12");
    Form1->ComboBox_Url->setFocus();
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
    QApplication::sendEvent(Form1->ComboBox_Url, &paste);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QApplication::sendEvent(edit, &paste);  // and sent to the edit itself
    QCOMPARE(edit->text(), QStringLiteral("12"));
  }

  void inputMethodCommitFiltered() {
    Start();
    QLineEdit* edit = Form1->ComboBox_Url->lineEdit();
    Form1->ComboBox_Url->setFocus();
    QInputMethodEvent chinese;
    chinese.setCommitString(QStringLiteral("卡号１２"));
    QApplication::sendEvent(Form1->ComboBox_Url, &chinese);
    QCOMPARE(edit->text(), QString());
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("1一2.。3"));
    QApplication::sendEvent(edit, &mixed);  // sent to the edit itself
    QCOMPARE(edit->text(), QStringLiteral("12.3"));
  }

  void pasteAndRestoreAreNotFiltered() {
    Start();
    QLineEdit* edit = Form1->ComboBox_Url->lineEdit();
    QGuiApplication::clipboard()->setText("ab 12");
    edit->paste();  // what the context menu's Paste does
    QCOMPARE(edit->text(), QStringLiteral("ab 12"));
  }

  void noDefaultOrCancelButton() {
    Start();
    Form1->ComboBox_Url->setEditText("5");
    Form1->ComboBox_Url->setFocus();
    QTest::keyClick(Form1->ComboBox_Url->lineEdit(), Qt::Key_Return);
    QTest::keyClick(Form1->ComboBox_Url->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(Form1, Qt::Key_Escape);
    QVERIFY(queried_.empty());
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->ComboBox_Url->count(), 0);  // Enter adds no item
    QCOMPARE(Form1->ComboBox_Url->currentText(), QStringLiteral("5"));

    // Enter and Space on a focused button run it; the button keeps the focus.
    answers_ = {u"a", u"b"};
    Form1->Button3->setFocus();
    QTest::keyClick(Form1->Button3, Qt::Key_Return);
    QCOMPARE(queried_.size(), size_t(1));
    QCOMPARE(Focus(), Form1->Button3);
    QTest::keyClick(Form1->Button3, Qt::Key_Space);
    QCOMPARE(queried_.size(), size_t(2));
    Form1->Button4->setFocus();
    QTest::keyClick(Form1->Button4, Qt::Key_Return);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
  }

  void doubleClickEmptiesBox() {
    SaveNumber("10000001");
    Start();
    QCOMPARE(Form1->ComboBox_Url->currentText(), QStringLiteral("10000001"));
    QTest::mouseDClick(Form1->ComboBox_Url->lineEdit(), Qt::LeftButton);
    QCOMPARE(Form1->ComboBox_Url->currentText(), QString());
    QCOMPARE(Form1->ComboBox_Url->count(), 0);
    QCOMPARE(SavedNumber(), QStringLiteral("10000001"));  // kept until the next query
  }

  void clearButtonEmptiesMemoOnly() {
    Start();
    Form1->ComboBox_Url->setEditText("42");
    answers_ = {u"x\r\ny"};
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTest::keyClicks(Form1->Memo1, "typed");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(Form1->ComboBox_Url->currentText(), QStringLiteral("42"));
    QCOMPARE(SavedNumber(), QStringLiteral("42"));
    answers_ = {u"z"};
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("z\n"));  // on the first line again
  }

  void exitButtonClosesWithoutWriting() {
    Start();
    Form1->ComboBox_Url->setEditText("123");
    BoxCatcher catcher;
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QVERIFY(!catcher.Box().seen);
    QVERIFY(!Form1->isVisible());
    QVERIFY(!IniExists());
  }

  void updateLinkOpensMakerPage() {
    Start();
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    Form1->Edit_SoftVer->setText("2.0");
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(recorder.links.size(), 2);
    const QString base = "http://" + QString::fromUtf8(MakerWebHost) + "/?v=lanxitong";
    QCOMPARE(recorder.links[0].toString(), base + "1.0");
    QCOMPARE(recorder.links[1].toString(), base + "2.0");
  }
};

int main(int argc, char** argv) {
  int programNameOnly = 1;
  TApplication app(programNameOnly, argv);
  SetDesktopIdentity();  // as the program does: the window takes its icon from it
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
