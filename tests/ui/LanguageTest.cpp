// The window's language: Chinese, the language its texts are written in, and
// English only where the user's language is English, decided from the
// environment as gettext decides; then the window itself in each, built by
// the program's own start-up steps. The translators are the application's,
// so each case installs its own and removes them after.
#include <lanxitong/BuildSettings.h>
#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTranslator>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "query/QueryCard.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MainWindow.h"
#include "ui/StatusTexts.h"
#include "ui/Translations.h"

using namespace lanxitong;
using lanxitong::test::BoxCatcher;

Q_DECLARE_METATYPE(lanxitong::Language)

namespace {

// The window's texts in one language.
struct WindowTexts {
  QString title, queryTab, quit, update, query, clear, cardNumber, noticeTab, aboutTab, contact,
      noticeStart, emptyNumber, notFound, failed, noConnection,
      // The stand-in server does not run: the whole text (tooltip,
      // description) and the line's form, both with the command.
      standInNotRunning, standInNotRunningLine;
};

const WindowTexts kChinese{
    QStringLiteral("澜溪通卡余额查询") + QLatin1String(Version),
    QStringLiteral("澜溪通卡余额查询"),
    QStringLiteral("退出"),
    QStringLiteral("软件更新"),
    QStringLiteral("查询"),
    QStringLiteral("清空"),
    QStringLiteral("澜溪通号"),
    QStringLiteral("说明"),
    QStringLiteral("关于"),
    QStringLiteral("联系我们：点击“软件更新”访问主页，欢迎提出意见和建议"),
    QStringLiteral("温馨提示：\n1.本查询服务"),
    QStringLiteral("请输入澜溪通卡号."),
    QStringLiteral("未查到该卡的信息"),
    QStringLiteral("查询失败"),
    QStringLiteral("替身服务器 127.0.0.1:8080 未运行（演示版）"),
    QStringLiteral(
        "替身服务器 127.0.0.1:8080 未运行（演示版），请运行 lanxitong-standin-server 启动它"),
    QStringLiteral("替身服务器未运行（演示版），请运行 lanxitong-standin-server"),
};

const WindowTexts kEnglish{
    QStringLiteral("Lanxitong Card Balance ") + QLatin1String(Version),
    QStringLiteral("Lanxitong Card Balance"),
    QStringLiteral("Quit"),
    QStringLiteral("Update"),
    QStringLiteral("Query"),
    QStringLiteral("Clear"),
    QStringLiteral("Card no."),
    QStringLiteral("Notice"),
    QStringLiteral("About"),
    QStringLiteral("Contact us: click “Update” for our home page. Feedback welcome"),
    QStringLiteral("Please note:\n1. The results of this query service"),
    QStringLiteral("Please enter a Lanxitong card number."),
    QStringLiteral("No information found for this card"),
    QStringLiteral("The query failed"),
    QStringLiteral("The stand-in server 127.0.0.1:8080 is not running (demo build)"),
    QStringLiteral("The stand-in server 127.0.0.1:8080 is not running (demo build); start it "
                   "with lanxitong-standin-server"),
    QStringLiteral("The stand-in server is not running: run lanxitong-standin-server"),
};

// Removes every translator the application holds.
void RemoveTranslators() {
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

// Sets an environment variable for this process; an empty value unsets it.
void SetVariable(const char* name, const QString& value) {
  if (value.isEmpty()) {
    qunsetenv(name);
  } else {
    qputenv(name, value.toUtf8());
  }
}

}  // namespace

class LanguageTest : public QObject, private test::WindowFixture {
  Q_OBJECT
 private:
  std::optional<LanguageEnvironment> savedEnvironment_;
  bool queryFails_ = false;
  // Queries fail as when nothing listens at the server (a connection refused).
  bool queryRefused_ = false;

  MainWindow* W() const { return Window(); }

  // Starts the window with no translator but those of `language`, asking
  // the demonstration server; queries answer "not found", or fail when
  // queryFails_ or queryRefused_.
  void StartIn(Language language) {
    RemoveTranslators();
    installTranslations(language);
    MainWindow::Seams seams = Seams();
    seams.queryServer = QueryServer{{"127.0.0.1", 8080}, true};
    seams.queryCard = [this](std::u16string_view, const QueryEndpoint&,
                             QueryCancel&) -> std::optional<std::u16string> {
      if (queryFails_) throw std::runtime_error("connection refused");
      if (queryRefused_) throw QueryError(HttpFailure::kConnect, "connection refused");
      return std::nullopt;
    };
    Start(std::move(seams));
  }

  // Every caption of the window is `texts`' and fits its control.
  void VerifyWindowTexts(const WindowTexts& texts) {
    QCOMPARE(W()->windowTitle(), texts.title);
    QCOMPARE(W()->quitButton()->text(), texts.quit);
    QCOMPARE(W()->updateButton()->text(), texts.update);
    QCOMPARE(W()->queryButton()->text(), texts.query);
    QCOMPARE(W()->clearButton()->text(), texts.clear);
    QCOMPARE(W()->cardNumberLabel()->text(), texts.cardNumber);
    QCOMPARE(W()->quitButton()->accessibleName(), texts.quit);
    QCOMPARE(W()->cardNumberBox()->lineEdit()->accessibleName(), texts.cardNumber);
    // The box, which has the focus while the number is typed, is named by
    // its label, whatever number it holds.
    W()->cardNumberBox()->setEditText(QStringLiteral("10000001"));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(W()->cardNumberBox());
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), texts.cardNumber);
    W()->cardNumberBox()->setEditText(QString());
    QTabWidget* pages = W()->pages();
    QCOMPARE(pages->tabText(0), texts.queryTab);
    QCOMPARE(pages->tabText(1), texts.noticeTab);
    QCOMPARE(pages->tabText(2), texts.aboutTab);
    QCOMPARE(Status(), texts.contact);
    QVERIFY2(W()->noticeView()->toPlainText().startsWith(texts.noticeStart),
             qPrintable(W()->noticeView()->toPlainText().left(60)));
    // The layout places controls at fixed sizes: a caption longer than its
    // control would be cut off.
    for (QWidget* control : std::initializer_list<QWidget*>{
             W()->quitButton(), W()->updateButton(), W()->queryButton(), W()->clearButton(),
             W()->cardNumberLabel(), W()->statusLabel()}) {
      QVERIFY2(control->sizeHint().width() <= control->width(),
               qPrintable(control->objectName() + QStringLiteral(" needs %1 px, has %2")
                                                      .arg(control->sizeHint().width())
                                                      .arg(control->width())));
    }
    QTabBar* tabs = pages->findChild<QTabBar*>();
    QVERIFY(tabs);
    QVERIFY(tabs->sizeHint().width() <= pages->width());
  }

  // The texts the window makes as it runs: the empty-number message and the
  // status line after a query.
  void VerifyStatusTexts(const WindowTexts& texts) {
    {
      BoxCatcher catcher;
      W()->cardNumberBox()->setEditText(QString());
      QTest::mouseClick(W()->queryButton(), Qt::LeftButton);
      QVERIFY(catcher.Box().seen);
      QCOMPARE(catcher.Box().text, texts.emptyNumber);
    }
    Query(QStringLiteral("12345678"));
    QCOMPARE(Status(), texts.notFound);
    queryFails_ = true;
    Query(QStringLiteral("12345678"));
    QCOMPARE(Status(), texts.failed);
    QCOMPARE(
        queryFailureText(
            DescribeFailure(std::make_exception_ptr(QueryError(HttpFailure::kConnect, "refused"))),
            QueryServer{{"127.0.0.1", 8080}, true}),
        texts.noConnection);
  }

 private slots:
  void initTestCase() {
    savedEnvironment_ =
        LanguageEnvironment{qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                            qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE")};
  }
  void init() {
    StartTest();
    queryFails_ = false;
  }
  void cleanup() {
    EndTest();
    RemoveTranslators();
    SetVariable("LC_ALL", savedEnvironment_->lcAll);
    SetVariable("LC_MESSAGES", savedEnvironment_->lcMessages);
    SetVariable("LANG", savedEnvironment_->lang);
    SetVariable("LANGUAGE", savedEnvironment_->language);
  }

  // Every text the status line can show, in each language, fits the line's
  // width and height with the fonts that draw it (a Chinese text's fallback
  // font included): no glyph is cut at either side, at the bottom (g, p, y)
  // or at the top. The same test runs at a scale factor of 2 (QT_SCALE_FACTOR).
  // A demonstration build whose stand-in server does not run says how to
  // start it, on the line and, with the server's address, in the line's
  // tooltip and accessible description and as 查询's description.
  void statusTextsFit_data() {
    QTest::addColumn<Language>("language");
    QTest::newRow("Chinese") << Language::kChinese;
    QTest::newRow("English") << Language::kEnglish;
  }
  void statusTextsFit() {
    QFETCH(Language, language);
    const WindowTexts& expected = language == Language::kChinese ? kChinese : kEnglish;
    StartIn(language);
    const QString contactLine = Status();
    queryRefused_ = true;
    Query(QStringLiteral("10000001"));
    queryRefused_ = false;
    const QLabel* status = W()->statusLabel();
    QCOMPARE(Status(), expected.standInNotRunningLine);
    QCOMPARE(status->toolTip(), Qt::convertFromPlainText(expected.standInNotRunning));
    QCOMPARE(status->accessibleDescription(), expected.standInNotRunning);
    QCOMPARE(W()->queryButton()->accessibleDescription(), expected.standInNotRunning);
    // The command can be selected on the line and copied as it is.
    const QString command = QStringLiteral("lanxitong-standin-server");
    W()->statusLabel()->setFocus();
    W()->statusLabel()->setSelection(int(Status().indexOf(command)), int(command.size()));
    QTest::keyClick(W()->statusLabel(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), command);

    const QueryServer standIn{{"127.0.0.1", 8080}, true};
    const QueryServer real{{"query.example.cn", 8080}, false};
    const auto failure = [](HttpFailure kind, int status = 0) {
      return std::make_exception_ptr(QueryError(kind, "reason", status));
    };
    QStringList texts{contactLine, queryRunningText(QStringLiteral("10000001")),
                      queryRunningText(QStringLiteral("1000 0001 2345")), cardNotFoundText(),
                      noBrowserText(QStringLiteral("http://") + QString::fromUtf8(MakerWebHost) +
                                    QStringLiteral("/?v=lanxitong") + QLatin1String(Version))};
    for (const QueryServer& server : {standIn, real}) {
      for (const std::exception_ptr& thrown :
           {failure(HttpFailure::kResolve), failure(HttpFailure::kConnect),
            failure(HttpFailure::kTimeout), failure(HttpFailure::kStatus, 503),
            failure(HttpFailure::kStatus), failure(HttpFailure::kReply),
            std::make_exception_ptr(std::bad_alloc()),
            std::make_exception_ptr(std::runtime_error("x"))}) {
        // The line's forms: all but the whole text, when there are several.
        QStringList forms = queryFailureForms(DescribeFailure(thrown), server);
        QCOMPARE(forms.last(), queryFailureText(DescribeFailure(thrown), server));
        if (forms.size() > 1) forms.removeFirst();
        texts << forms;
      }
    }
    QLabel* label = W()->statusLabel();
    const QRect room = label->contentsRect();
    QStringList cut;
    for (const QString& text : texts) {
      QTextLayout layout(text, label->font());
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(1e6);
      layout.endLayout();
      if (line.naturalTextWidth() > room.width() - 2 * label->margin() ||
          line.height() > room.height()) {
        cut << QStringLiteral("%1: needs %2 x %3 px, has %4 x %5")
                   .arg(text)
                   .arg(line.naturalTextWidth())
                   .arg(line.height())
                   .arg(room.width())
                   .arg(room.height());
      }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
  }

  void languageFromEnvironment_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::addColumn<Language>("expected");
    const Language zh = Language::kChinese;
    const Language en = Language::kEnglish;
    // The C locale and no locale: the texts as written, whatever LANGUAGE says.
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << "" << zh;
    QTest::newRow("C") << ""
                       << ""
                       << "C"
                       << "" << zh;
    QTest::newRow("POSIX") << ""
                           << ""
                           << "POSIX"
                           << "" << zh;
    QTest::newRow("C.UTF-8") << ""
                             << ""
                             << "C.UTF-8"
                             << "" << zh;
    QTest::newRow("C.utf8 in LC_ALL") << "C.utf8"
                                      << ""
                                      << "en_US.UTF-8"
                                      << "" << zh;
    QTest::newRow("LANGUAGE=en with LANG=C") << ""
                                             << ""
                                             << "C"
                                             << "en" << zh;
    QTest::newRow("LANGUAGE=en with no locale") << ""
                                                << ""
                                                << ""
                                                << "en_US" << zh;
    // A locale: its language, unless LANGUAGE's first entry says otherwise.
    QTest::newRow("zh_CN.UTF-8") << ""
                                 << ""
                                 << "zh_CN.UTF-8"
                                 << "" << zh;
    QTest::newRow("en") << ""
                        << ""
                        << "en"
                        << "" << en;
    QTest::newRow("en_US.UTF-8") << ""
                                 << ""
                                 << "en_US.UTF-8"
                                 << "" << en;
    QTest::newRow("en_GB@euro") << ""
                                << ""
                                << "en_GB.ISO-8859-15@euro"
                                << "" << en;
    QTest::newRow("en@quot") << ""
                             << ""
                             << "en@quot"
                             << "" << en;
    QTest::newRow("de_DE") << ""
                           << ""
                           << "de_DE.UTF-8"
                           << "" << zh;
    QTest::newRow("eo (not en)") << ""
                                 << ""
                                 << "eo.UTF-8"
                                 << "" << zh;
    QTest::newRow("enx (not en)") << ""
                                  << ""
                                  << "enx_XX"
                                  << "" << zh;
    QTest::newRow("LANGUAGE=en_GB:zh with LANG=zh_CN") << ""
                                                       << ""
                                                       << "zh_CN.UTF-8"
                                                       << "en_GB:zh" << en;
    QTest::newRow("LANGUAGE=zh_CN:en with LANG=en_US") << ""
                                                       << ""
                                                       << "en_US.UTF-8"
                                                       << "zh_CN:en" << zh;
    // The first entry of LANGUAGE with a translation: English, or the texts'
    // own simplified Chinese; others are skipped.
    QTest::newRow("LANGUAGE=de:en") << ""
                                    << ""
                                    << "zh_CN.UTF-8"
                                    << "de:en" << en;
    QTest::newRow("LANGUAGE=fr:en") << ""
                                    << ""
                                    << "fr_FR.UTF-8"
                                    << "fr:en" << en;
    QTest::newRow("LANGUAGE=de_DE:en_US") << ""
                                          << ""
                                          << "de_DE.UTF-8"
                                          << "de_DE:en_US" << en;
    QTest::newRow("LANGUAGE=zh_TW:en") << ""
                                       << ""
                                       << "zh_TW.UTF-8"
                                       << "zh_TW:en" << en;
    QTest::newRow("LANGUAGE=zh-Hant:en") << ""
                                         << ""
                                         << "en_US.UTF-8"
                                         << "zh-Hant:en" << en;
    QTest::newRow("LANGUAGE=zh:en") << ""
                                    << ""
                                    << "en_US.UTF-8"
                                    << "zh:en" << zh;
    QTest::newRow("LANGUAGE=fr:zh_SG:en") << ""
                                          << ""
                                          << "en_US.UTF-8"
                                          << "fr:zh_SG:en" << zh;
    QTest::newRow("LANGUAGE=zh-Hans:en") << ""
                                         << ""
                                         << "en_US.UTF-8"
                                         << "zh-Hans:en" << zh;
    QTest::newRow("LANGUAGE without a translation, English locale") << ""
                                                                    << ""
                                                                    << "en_US.UTF-8"
                                                                    << "fr:de" << en;
    QTest::newRow("LANGUAGE without a translation, German locale") << ""
                                                                   << ""
                                                                   << "de_DE.UTF-8"
                                                                   << "fr:it" << zh;
    QTest::newRow("LANGUAGE's empty entries skipped") << ""
                                                      << ""
                                                      << "en_US.UTF-8"
                                                      << "::zh" << zh;
    QTest::newRow("LANGUAGE of empty entries") << ""
                                               << ""
                                               << "en_US.UTF-8"
                                               << "::" << en;
    // Which variable is the locale.
    QTest::newRow("LC_ALL over LANG") << "en_US.UTF-8"
                                      << ""
                                      << "zh_CN.UTF-8"
                                      << "" << en;
    QTest::newRow("LC_ALL=C over LANG") << "C"
                                        << ""
                                        << "en_US.UTF-8"
                                        << "" << zh;
    QTest::newRow("LC_ALL over LC_MESSAGES") << "zh_CN.UTF-8"
                                             << "en_US.UTF-8"
                                             << ""
                                             << "" << zh;
    QTest::newRow("LC_MESSAGES over LANG") << ""
                                           << "en_US.UTF-8"
                                           << "zh_CN.UTF-8"
                                           << "" << en;
    QTest::newRow("LC_MESSAGES=C over LANG") << ""
                                             << "C"
                                             << "en_US.UTF-8"
                                             << "en" << zh;
  }
  void languageFromEnvironment() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(Language, expected);
    QCOMPARE(
        lanxitong::languageFromEnvironment(LanguageEnvironment{lcAll, lcMessages, lang, language}),
        expected);
  }

  // Windows and macOS give the languages' names with a hyphen.
  void englishNames() {
    for (const char* name : {"en", "en-US", "en_GB", "en-Latn-US", "en.UTF-8", "en@quot"}) {
      QVERIFY2(isEnglishName(QString::fromLatin1(name)), name);
    }
    for (const char* name : {"", "e", "eng", "zh-CN", "zh-Hans-CN", "C", "de-EN"}) {
      QVERIFY2(!isEnglishName(QString::fromLatin1(name)), name);
    }
  }

  // The window as the program starts it in each language: every caption, the
  // notice, the status line's texts and the empty-number message. On Unix
  // the language comes from the environment as the program reads it.
  void windowTexts_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<Language>("language");
    QTest::newRow("C") << "C" << Language::kChinese;
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << Language::kChinese;
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << Language::kEnglish;
  }
  void windowTexts() {
    QFETCH(QString, lang);
    QFETCH(Language, language);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    SetVariable("LC_ALL", QString());
    SetVariable("LC_MESSAGES", QString());
    SetVariable("LANGUAGE", QString());
    SetVariable("LANG", lang);
    QCOMPARE(userLanguage(), language);
#endif
    StartIn(language);
    const WindowTexts& texts = language == Language::kEnglish ? kEnglish : kChinese;
    VerifyWindowTexts(texts);
    if (QTest::currentTestFailed()) return;
    VerifyStatusTexts(texts);
  }
};

LANXITONG_WINDOW_TEST_MAIN(LanguageTest)

#include "LanguageTest.moc"
