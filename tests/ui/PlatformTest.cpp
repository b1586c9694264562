// The window's rules below its layout, and what Qt lacks: error texts and
// displays, the guarded event delivery, the carried style, the results box's
// lines and bounds, typed characters.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <stdexcept>

#include "tests/ui/UiTestSupport.h"
#include "ui/CardNumberKeyFilter.h"
#include "ui/ErrorDisplay.h"
#include "ui/ErrorText.h"
#include "ui/ResultLines.h"
#include "ui/ResultsBounds.h"
#include "ui/Style.h"
#include "ui/platform/GuardedApplication.h"

using namespace lanxitong;
using lanxitong::test::BoxCatcher;

namespace {

// Runs the program's error, style, results-box and key helpers against real Qt objects and
// compares what they return or leave behind. Slots with a _data partner are fed one row at a time;
// the others build their own input. Where a message box matters, a BoxCatcher is set up first,
// then the helper is called, then what it caught is read. The style tests share the application's
// style sheet and palette, so each sets the look it starts from. The throwing-event test depends
// on main, which runs everything under a GuardedApplication that hands failures to showError.
struct CustomFailure {};

// Builds the exception a caller gets from std::throw_with_nested: a runtime_error with the text
// outer that carries inner. Calls can be stacked, the innermost being made first. inner must not
// be null, since rethrowing a null exception_ptr is undefined.
std::exception_ptr Nested(const char* outer, std::exception_ptr inner) {
  try {
    try {
      // throw_with_nested takes whatever exception is being handled at that moment, so inner has
      // to be thrown and caught first; without this the outer error would carry nothing.
      std::rethrow_exception(inner);
    } catch (...) {
      std::throw_with_nested(std::runtime_error(outer));
    }
  } catch (...) {
    // The returned pointer shares ownership of the exception, so it stays valid after both
    // handlers are left.
    return std::current_exception();
  }
}

}  // namespace

// QTest runs the slots in the order of their declaration and calls X_data before X to fill its
// table, so the two names have to match exactly. The dark look that the style tests apply stays in
// force for the slots after them.
class PlatformTest : public QObject {
  Q_OBJECT
 private slots:
  void defaultErrorText_data();
  void defaultErrorText();
  void exceptionClassName();
  void lastResortText();
  void defaultErrorDisplayBox();
  void failureInHandlerReachesDisplayAndLoopGoesOn();
  void lastResortBox();

  void carriedStyleIsFoundWhateverTheCase_data();
  void carriedStyleIsFoundWhateverTheCase();
  void missingStyleShowsBoxAndKeepsLook_data();
  void missingStyleShowsBoxAndKeepsLook();
  void sheetNamesPaletteColoursByRole();

  void appendResultLines_data();
  void appendResultLines();
  void appendResultLinesSuccessive();
  void boundedAddedLines_data();
  void boundedAddedLines();
  void oversizedResultKeepsAppendRules();
  void resultsBoxKeepsAtMostItsBounds();

  void typedText_data();
  void typedText();
};

// Two rules are pinned here. A period is added only when the last character's code is above that
// of the period, and in a chain of nested exceptions the deepest one that has a message supplies
// the text.
void PlatformTest::defaultErrorText_data() {
  QTest::addColumn<std::exception_ptr>("failure");
  QTest::addColumn<QString>("expected");
  auto err = [](const char* m) { return std::make_exception_ptr(std::runtime_error(m)); };
  QTest::newRow("letter") << err("Unable to write to /x/Config.ini")
                          << "Unable to write to /x/Config.ini.";
  QTest::newRow("period") << err("Done.") << "Done.";
  QTest::newRow("exclamation") << err("Stop!") << "Stop!";
  // The comma is 0x2C and the period 0x2E, so the text stays as it is; the slash in the next row
  // is 0x2F, just above, and gets a period. The exclamation mark, 0x21, is below as well.
  QTest::newRow("comma, below period") << err("a,") << "a,";
  QTest::newRow("slash, above period") << err("a/") << "a/.";
  QTest::newRow("digit") << err("Error 42") << "Error 42.";
  QTest::newRow("chinese") << err("写入失败") << QString::fromUtf8("写入失败.");
  // An empty message has no last character to judge and stays empty rather than becoming a lone
  // period.
  QTest::newRow("empty") << err("") << "";
  QTest::newRow("nested, inner wins") << Nested("outer", err("inner")) << "inner.";
  QTest::newRow("nested three deep")
      << Nested("outer", Nested("middle", err("innermost!"))) << "innermost!";
  // An inner exception without a message does not blank the result: the text falls back to the
  // next one outwards, "outer", which then gets its period.
  QTest::newRow("nested, empty inner keeps outer") << Nested("outer", err("")) << "outer.";
  QTest::newRow("nested, unknown inner keeps outer")
      << Nested("outer", std::make_exception_ptr(CustomFailure{})) << "outer.";
  // CustomFailure does not derive from std::exception and so has no what(); with no outer message
  // to fall back on, a fixed text is expected.
  QTest::newRow("unknown class") << std::make_exception_ptr(CustomFailure{})
                                 << "Unknown exception.";
  QTest::newRow("bad_alloc") << std::make_exception_ptr(std::bad_alloc()) << "std::bad_alloc.";
}

void PlatformTest::defaultErrorText() {
  QFETCH(std::exception_ptr, failure);
  QFETCH(QString, expected);
  // The namespace has to be written out: inside the class the bare name finds this slot, which
  // takes no arguments, and hides the free function.
  QCOMPARE(lanxitong::defaultErrorText(failure), expected);
}

void PlatformTest::exceptionClassName() {
  QCOMPARE(lanxitong::exceptionClassName(std::make_exception_ptr(std::logic_error("x"))),
           QStringLiteral("std::logic_error"));
  QCOMPARE(lanxitong::exceptionClassName(std::make_exception_ptr(StyleError("x"))),
           QStringLiteral("lanxitong::StyleError"));
  // CustomFailure has no std::exception base, so its name must come from the type of the thrown
  // object itself. The expected spelling is the demangled one, with the unnamed namespace in
  // parentheses.
  QCOMPARE(lanxitong::exceptionClassName(std::make_exception_ptr(CustomFailure{})),
           QStringLiteral("(anonymous namespace)::CustomFailure"));
}

// The class and the module fill the first line and the message the second, where "Bad style data"
// gains its period as in defaultErrorText.
void PlatformTest::lastResortText() {
  const QString text =
      lanxitong::lastResortText(std::make_exception_ptr(StyleError("Bad style data")), "lanxitong");
  QCOMPARE(text, QStringLiteral("Exception lanxitong::StyleError in module lanxitong.\n"
                                "Bad style data."));
}

void PlatformTest::defaultErrorDisplayBox() {
  BoxCatcher catcher;
  showError(std::make_exception_ptr(std::runtime_error("Disk full")));
  const auto& box = catcher.Box();
  QVERIFY(box.seen);
  // A null QString equals an empty one, so this asks for a box with no caption, unlike the
  // last-resort box, which has one.
  QCOMPARE(box.caption, QString());
  QCOMPARE(box.text, QStringLiteral("Disk full."));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QStringList{"OK"});
}

void PlatformTest::failureInHandlerReachesDisplayAndLoopGoesOn() {
  // A failure escaping an event's delivery is caught there and shown by the
  // default error display; the next event is delivered as usual.
  class Thrower : public QObject {
   public:
    // Counts deliveries begun, the failing one included, so 2 means that the loop survived the
    // first failure.
    int delivered = 0;
    bool event(QEvent* e) override {
      // Other event types go to QObject and are not counted, so an event that Qt sends by itself
      // cannot upset the count.
      if (e->type() != QEvent::User) return QObject::event(e);
      // The count goes up before the throw: the first event makes it 1 and fails, the second makes
      // it 2 and is handled.
      if (++delivered == 1) throw std::runtime_error("first event failed");
      return true;
    }
  } thrower;
  BoxCatcher catcher;
  // Both events are queued before the loop runs, so the second is already waiting when the first
  // one throws. The queue takes ownership of them, which is why they are created with new.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  // The retry macros run the event loop while they wait; the posted events are delivered here and
  // not at postEvent.
  QTRY_COMPARE(thrower.delivered, 2);
  QTRY_VERIFY(catcher.Box().seen);
  QCOMPARE(catcher.Box().text, QStringLiteral("first event failed."));
  QCOMPARE(catcher.Box().caption, QString());
  QCOMPARE(catcher.Box().icon, QMessageBox::Critical);
}

void PlatformTest::lastResortBox() {
  BoxCatcher catcher;
  showLastResortError(std::make_exception_ptr(StyleError("Bad style data")));
  const auto& box = catcher.Box();
  QVERIFY(box.seen);
  QCOMPARE(box.caption, QStringLiteral("Application Error"));
  // The module is the executable's file name as the system names it
  // (test_ui_platform.exe on Windows).
  const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  QCOMPARE(box.text, QStringLiteral("Exception lanxitong::StyleError in module %1.\n"
                                    "Bad style data.")
                         .arg(module));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QStringList{"OK"});
}

void PlatformTest::carriedStyleIsFoundWhateverTheCase_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("as carried") << "TabletDark";
  QTest::newRow("lower case") << "tabletdark";
  QTest::newRow("mixed case") << "tabletDARK";
}

void PlatformTest::carriedStyleIsFoundWhateverTheCase() {
  QFETCH(QString, name);
  // A light look first, so that each row shows the style taking over.
  qApp->setStyleSheet(QString());
  // A palette built from white has a Window lightness of 255 and dark text, so the checks below
  // fail if applyStyle returns true without changing the palette.
  QApplication::setPalette(QPalette(Qt::white));
  BoxCatcher catcher;
  QVERIFY(applyStyle(name));
  QVERIFY(!catcher.Box().seen);
  const QPalette palette = QApplication::palette();
  // Lightness runs from 0 to 255. Backgrounds below 60 and text above 180 tell a dark look from a
  // light one without tying the test to exact colours.
  QVERIFY(palette.color(QPalette::Window).lightness() < 60);
  QVERIFY(palette.color(QPalette::Base).lightness() < 60);
  QVERIFY(palette.color(QPalette::WindowText).lightness() > 180);
  QVERIFY(palette.color(QPalette::Text).lightness() > 180);
  QVERIFY(!qApp->styleSheet().isEmpty());
}

// Apart from case the whole name has to match: a shorter name, a longer one and one with a
// trailing space are all refused, so nothing is trimmed or completed.
void PlatformTest::missingStyleShowsBoxAndKeepsLook_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("another style") << "NoSuchStyle";
  QTest::newRow("empty") << "";
  QTest::newRow("a prefix") << "TabletDar";
  QTest::newRow("longer") << "TabletDark2";
  QTest::newRow("with a space") << "TabletDark ";
}

void PlatformTest::missingStyleShowsBoxAndKeepsLook() {
  QFETCH(QString, name);
  // A style is applied first so that there is a look to lose; the copies taken next are what the
  // failed call must leave untouched.
  QVERIFY(applyStyle("TabletDark"));
  const QString sheetBefore = qApp->styleSheet();
  const QPalette paletteBefore = QApplication::palette();
  BoxCatcher catcher;
  QVERIFY(!applyStyle(name));
  const auto& box = catcher.Box();
  QVERIFY(box.seen);
  // The name is quoted as it was given, so the empty row expects "Style '' not found". This box is
  // not the one showError makes: it has a caption, a Close button and no final period.
  QCOMPARE(box.text, QStringLiteral("Style '%1' not found").arg(name));
  QCOMPARE(box.caption, QStringLiteral("Error"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QStringList{"&Close"});
  QCOMPARE(qApp->styleSheet(), sheetBefore);
  QCOMPARE(QApplication::palette(), paletteBefore);
}

void PlatformTest::sheetNamesPaletteColoursByRole() {
  // The style's colours have one source: a colour of the palette is named in
  // the sheet by its role, never written out, and every role the sheet names
  // is one that Qt's style sheets know (an unknown one is dropped without a
  // word, and the control keeps the colour it had).
  QFile file(QStringLiteral(":/styles/TabletDark.qss"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The sheet without its comments.
  const QString sheet =
      QString::fromUtf8(file.readAll())
          .remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                     QRegularExpression::DotMatchesEverythingOption));
  const QPalette palette = tabletDarkPalette();

  // The word boundary after six digits keeps a longer colour from matching by its first part:
  // "#112233" is found, while "#ff112233" is not.
  const QRegularExpression written(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
  for (const QRegularExpressionMatch& match : written.globalMatch(sheet)) {
    const QColor colour = QColor::fromString(match.captured());
    // A written colour is compared with every role of the Active group, since a match with any of
    // them means that the sheet repeats the palette.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      QVERIFY2(
          colour != palette.color(QPalette::Active, QPalette::ColorRole(role)),
          qPrintable(match.captured() + QStringLiteral(" is a palette colour: name its role")));
    }
  }

  // Each role is checked against an application palette in which every role
  // has a colour of its own, so that a name Qt drops leaves a colour that no
  // role shows. The label has no palette of its own, as no control of the
  // program has: Qt 6.4 looks a sheet's palette(role) up in the
  // application's palette, Qt 6.8 in the widget's, and here the two agree.
  const QString sheetBefore = qApp->styleSheet();
  const QPalette paletteBefore = QApplication::palette();
  // The application's sheet is cleared so that no rule of it can colour the label; what the label
  // shows then comes from its own one-line sheet and the palette.
  qApp->setStyleSheet(QString());
  QPalette distinct;
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    // Red rises by 8 and green falls by 8 with each role, so no two roles share a colour: role 0
    // gets (0, 255, 128) and role 3 gets (24, 231, 128). The values stay within 0 to 255 up to
    // role 31.
    distinct.setColor(QPalette::ColorRole(role), QColor::fromRgb(8 * role, 255 - 8 * role, 128));
  }
  QApplication::setPalette(distinct);
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  const QRegularExpression named(QStringLiteral("palette\\(([a-z-]+)\\)"));
  int names = 0;
  for (const QRegularExpressionMatch& match : named.globalMatch(sheet)) {
    ++names;
    // "window-text" is the role WindowText.
    QString key;
    // The sheet writes roles in lower case with hyphens, but keyToValue compares letter for
    // letter, so "button-text" has to become "ButtonText" first.
    for (const QString& word : match.captured(1).split(u'-'))
      key += word.left(1).toUpper() + word.mid(1);
    bool known = false;
    // An unknown key gives -1 and clears known; role is used only after the check of known has
    // passed.
    const auto role = QPalette::ColorRole(roles.keyToValue(key.toLatin1().constData(), &known));
    QVERIFY2(known, qPrintable(match.captured()));
    QLabel label;
    label.setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(match.captured()));
    // A style sheet reaches the widget's palette when the widget is polished, normally on being
    // shown. The label is never shown, so polishing is forced before its palette is read.
    label.ensurePolished();
    QVERIFY2(label.palette().color(QPalette::WindowText) == distinct.color(role),
             qPrintable(match.captured()));
  }
  // With no role found in the sheet the loop would check nothing and still pass.
  QVERIFY(names > 0);
  // Palette and sheet belong to the whole application, so the test colours must not remain for the
  // slots that follow.
  QApplication::setPalette(paletteBefore);
  qApp->setStyleSheet(sheetBefore);
}

// An empty last line takes the added text and is closed with a break. An unfinished last line gets
// a break first, and text added after it is left open: "abc" and "r" give "abc\nr". Empty text is
// the exception and leaves breaks on both sides.
void PlatformTest::appendResultLines_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("added");
  QTest::addColumn<QString>("after");
  // The box's line break is "\n" in toPlainText(); CR LF in the added text is one break.
  QTest::newRow("empty box, three lines") << ""
                                          << "a\r\nb\r\nc"
                                          << "a\nb\nc\n";
  QTest::newRow("empty box, empty text") << ""
                                         << ""
                                         << "\n";
  QTest::newRow("after a finished line") << "x\n"
                                         << "r"
                                         << "x\nr\n";
  QTest::newRow("after an empty line") << "x\n\n"
                                       << "r"
                                       << "x\n\nr\n";
  QTest::newRow("unfinished line") << "abc"
                                   << "r"
                                   << "abc\nr";
  QTest::newRow("unfinished line, empty text") << "abc"
                                               << ""
                                               << "abc\n\n";
  QTest::newRow("unfinished line, two lines") << "abc"
                                              << "r\r\ns"
                                              << "abc\nr\ns";
  // The text's own break does not stand in for the closing one: both are kept, so an empty line
  // follows "r".
  QTest::newRow("text ending with CR LF") << ""
                                          << "r\r\n"
                                          << "r\n\n";
  QTest::newRow("lone LF is a break") << ""
                                      << "a\nb"
                                      << "a\nb\n";
  QTest::newRow("lone CR is a break") << ""
                                      << "a\rb"
                                      << "a\nb\n";
  // The first CR stands alone and the second pairs with the LF, which makes two breaks and an
  // empty line between a and b.
  QTest::newRow("CR CR LF") << ""
                            << "a\r\r\nb"
                            << "a\n\nb\n";
}

void PlatformTest::appendResultLines() {
  QFETCH(QString, before);
  QFETCH(QString, added);
  QFETCH(QString, after);
  QPlainTextEdit box;
  box.setPlainText(before);
  lanxitong::appendResultLines(&box, added);
  QCOMPARE(box.toPlainText(), after);
}

void PlatformTest::appendResultLinesSuccessive() {
  QPlainTextEdit box;
  lanxitong::appendResultLines(&box, "a\r\nb\r\nc");
  lanxitong::appendResultLines(&box, "d\r\ne\r\nf");
  QCOMPARE(box.toPlainText(), QStringLiteral("a\nb\nc\nd\ne\nf\n"));
  QCOMPARE(box.document()->blockCount(), 7);  // six lines and the empty one after
  // From an unfinished line each append leaves its own text unfinished too, so the second one
  // again has to start with a break.
  box.setPlainText("abc");
  lanxitong::appendResultLines(&box, "r");
  lanxitong::appendResultLines(&box, "s");
  QCOMPARE(box.toPlainText(), QStringLiteral("abc\nr\ns"));
  // The caret follows the text.
  QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

namespace {

QString Xs(qsizetype n) { return QString(n, u'x'); }
// `count` copies of `line`, each followed by `lineBreak`.
QString Lines(const QString& line, qsizetype count, const QString& lineBreak) {
  QString text;
  for (qsizetype i = 0; i < count; ++i) text += line + lineBreak;
  return text;
}

}  // namespace

// Three limits meet here: units per line, lines per result and units per result. Lengths are in
// UTF-16 units, and the expected texts are built from the constants, so the rows follow when a
// limit changes.
void PlatformTest::boundedAddedLines_data() {
  constexpr qsizetype L = ResultsBounds::kLineUnits;
  constexpr qsizetype N = ResultsBounds::kAddedLines;
  const QString cut(QChar(ResultsBounds::kCutMark));
  // This character lies outside the 16-bit range and takes two units, which lets the next rows
  // place it across a line's limit.
  const QString pair = QString::fromUtf16(u"\U0001F600");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  // Within the bounds: the same text, breaks as they came.
  QTest::newRow("record") << "卡号：1\r\n卡内余额：2元\r\n"
                          << "卡号：1\r\n卡内余额：2元\r\n";
  QTest::newRow("line of the longest length") << Xs(L) << Xs(L);
  QTest::newRow("most lines") << Lines("1", N, "\r\n") << Lines("1", N, "\r\n");
  // N - 1 broken lines and one without a break make exactly N, so the last line counts although
  // nothing ends it.
  QTest::newRow("most lines, mixed breaks, no final break")
      << Lines("1", N - 1, "\r") + "1" << Lines("1", N - 1, "\r") + "1";
  // Long lines: cut, the rest of the text as it was.
  QTest::newRow("one unit too long") << Xs(L + 1) << Xs(L) + cut;
  QTest::newRow("long line among short ones, CR LF") << "a\r\n" + Xs(3 * L) + "\r\nb\r\n"
                                                     << "a\r\n" + Xs(L) + cut + "\r\nb\r\n";
  QTest::newRow("long lines, lone CR and LF") << Xs(L + 7) + "\r" + Xs(L + 7) + "\n"
                                              << Xs(L) + cut + "\r" + Xs(L) + cut + "\n";
  // The pair fills units L and L + 1, so a cut after L units would split it. The cut moves back by
  // one and the line keeps L - 1 units before the mark.
  QTest::newRow("no half of a surrogate pair") << Xs(L - 1) + pair + "y" << Xs(L - 1) + cut;
  QTest::newRow("pair just inside") << Xs(L - 2) + pair + "y" << Xs(L - 2) + pair + cut;
  // Too many lines: those within the bounds, then how many were left out.
  QTest::newRow("one line too many")
      << Lines("1", N + 1, "\r\n") << Lines("1", N, "\r\n") + omittedLinesLine(1);
  // Left out are "2", "3", "4" and the empty line closed by the last LF, four in all; nothing
  // after that LF counts as a fifth.
  QTest::newRow("a final break is no line") << Lines("1", N, "\n") + "2\r\n3\r4\n\n"
                                            << Lines("1", N, "\n") + omittedLinesLine(4);
  // Again four: "2", two empty lines ended by lone CRs, and the unbroken "3".
  QTest::newRow("no final break") << Lines("1", N, "\n") + "2\r\n\r\r3"
                                  << Lines("1", N, "\n") + omittedLinesLine(4);
  QTest::newRow("only breaks") << QString(N + 1000, u'\n')
                               << QString(N, u'\n') + omittedLinesLine(1000);
  // Only whole lines are kept: the quotient fits and the 10 lines beyond it are counted as left
  // out. This needs kAddedUnits / L to be no more than N, or the line limit would stop the text
  // first.
  QTest::newRow("too many units") << Lines(Xs(L), ResultsBounds::kAddedUnits / L + 10, "\r\n")
                                  << Lines(Xs(L), ResultsBounds::kAddedUnits / L, "\r\n") +
                                         omittedLinesLine(10);
}

void PlatformTest::boundedAddedLines() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(lanxitong::boundedAddedLines(text), shown);
}

void PlatformTest::oversizedResultKeepsAppendRules() {
  constexpr qsizetype L = ResultsBounds::kLineUnits;
  const QString cut(QChar(ResultsBounds::kCutMark));
  QPlainTextEdit box;
  box.setPlainText("abc");  // an unfinished last line
  // Both lines are too long and the second has no break, so cutting and the rule for an unfinished
  // last line are tested together.
  lanxitong::appendResultLines(&box, Xs(L + 5) + "\r\n" + Xs(2 * L));
  QCOMPARE(box.toPlainText(), "abc\n" + Xs(L) + cut + "\n" + Xs(L) + cut);
  lanxitong::appendResultLines(&box, "r");  // the result did not end with a break: a new line
  QCOMPARE(box.toPlainText(), "abc\n" + Xs(L) + cut + "\n" + Xs(L) + cut + "\nr");

  box.clear();
  const QString many = Lines("1", ResultsBounds::kAddedLines + 3, "\r\n");
  lanxitong::appendResultLines(&box, many);
  lanxitong::appendResultLines(&box, "r");
  const QString shown = Lines("1", ResultsBounds::kAddedLines, "\n") + omittedLinesLine(3);
  QCOMPARE(box.toPlainText(), shown + "\nr\n");  // the omitted-lines line is finished too
  // characterCount includes the document's final paragraph separator, so the last caret position
  // is one less; an empty document counts 1 and its caret is at 0.
  QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

void PlatformTest::resultsBoxKeepsAtMostItsBounds() {
  // Results of the most lines, then of the most units, appended until the
  // box has passed its bounds a few times: it never holds more than its
  // bounds, and what it holds is always the newest whole lines of all that
  // was added, exactly (no-break spaces included).
  const QString mostLines = Lines(QStringLiteral("12\u00A045"), ResultsBounds::kAddedLines, "\r\n");
  const QString mostUnits = Lines(Xs(ResultsBounds::kLineUnits),
                                  ResultsBounds::kAddedUnits / ResultsBounds::kLineUnits, "\r\n");
  for (const QString& result : {mostLines, mostUnits}) {
    QPlainTextEdit box;
    // An old line at the very top is the first to go once the box is full.
    lanxitong::appendResultLines(&box, "first");
    // All that was added: each result ends with a break, so an empty line follows it.
    QString all = QStringLiteral("first\n");
    const QString resultLines = QString(result).replace("\r\n", "\n") + "\n";
    const QTextDocument* document = box.document();
    int appends = 0;
    bool dropped = false;
    for (; appends < 12; ++appends) {
      lanxitong::appendResultLines(&box, result);
      all += resultLines;
      QVERIFY(document->blockCount() <= ResultsBounds::kKeptLines);
      QVERIFY(document->characterCount() <= ResultsBounds::kKeptUnits);
      // toPlainText would turn no-break spaces into ordinary ones; the raw text keeps them but
      // marks line ends with the paragraph separator, which is changed to LF for the comparison.
      const QString held = document->toRawText().replace(QChar::ParagraphSeparator, u'\n');
      QVERIFY(all.endsWith(held));
      // Either nothing was dropped or the unit just before the held text is a break, so no line
      // lost only its beginning. For "first\nab\n" with "ab\n" held, 9 - 3 - 1 = 5 is the index of
      // the first LF. The size test comes first to avoid index -1.
      QVERIFY(held.size() == all.size() || all[all.size() - held.size() - 1] == u'\n');
      dropped = dropped || held.size() < all.size();
    }
    // Without a drop the bounds were never reached and the checks above would have proved little.
    QVERIFY(dropped);
    lanxitong::appendResultLines(&box, "newest");
    QVERIFY(document->toRawText()
                .replace(QChar::ParagraphSeparator, u'\n')
                .endsWith(resultLines + "newest\n"));
    QCOMPARE(box.textCursor().position(), document->characterCount() - 1);
    // Undo is on in a new box and must still be on after appends that dropped lines.
    QVERIFY(document->isUndoRedoEnabled());
  }
}

// The result is the character a key press types, with control keys as control characters. It must
// not hang on the event's text, which differs between the rows for the same kind of key.
void PlatformTest::typedText_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("typed");
  const int none = Qt::NoModifier;
  const int ctrl = Qt::ControlModifier;
  QTest::newRow("digit") << int(Qt::Key_5) << none << "5"
                         << "5";
  QTest::newRow("letter") << int(Qt::Key_A) << none << "a"
                          << "a";
  QTest::newRow("backspace, no text") << int(Qt::Key_Backspace) << none << ""
                                      << "\b";
  QTest::newRow("enter") << int(Qt::Key_Return) << none << "\r"
                         << "\r";
  QTest::newRow("keypad enter") << int(Qt::Key_Enter) << none << ""
                                << "\r";
  // A letter with Ctrl gives its place in the alphabet: C is 3, V is 22, X is 24, whether the
  // event's text is the plain letter, the control character or empty.
  QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "c" << QString(QChar(3));
  QTest::newRow("ctrl+v, X11 text") << int(Qt::Key_V) << ctrl << "\x16" << QString(QChar(22));
  QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "" << QString(QChar(24));
  // Tab and Delete type nothing although their events carry a character, so the text cannot simply
  // be passed on.
  QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t"
                       << "";
  QTest::newRow("delete") << int(Qt::Key_Delete) << none << "\x7f"
                          << "";
  QTest::newRow("left") << int(Qt::Key_Left) << none << ""
                        << "";
  QTest::newRow("ctrl+left") << int(Qt::Key_Left) << ctrl << ""
                             << "";
  QTest::newRow("home") << int(Qt::Key_Home) << none << ""
                        << "";
  // With key code 0 only the event's text is left to go by, and the full-width digit comes through
  // unchanged rather than as an ASCII 5.
  QTest::newRow("full-width digit")
      << 0 << none << QString::fromUtf8("５") << QString::fromUtf8("５");
}

void PlatformTest::typedText() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, text);
  QFETCH(QString, typed);
  const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
  QCOMPARE(lanxitong::typedText(event), typed);
}

// Written by hand because QTEST_MAIN would create an ordinary application, and a failure thrown in
// an event handler would then not reach showError.
int main(int argc, char** argv) {
  // The application sees the program name alone, while qExec gets the full command line with the
  // test options. Qt keeps a reference to this count, so it is declared before app and outlives
  // it.
  int programNameOnly = 1;
  GuardedApplication app(programNameOnly, argv, &showError);
  PlatformTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlatformTest.moc"
