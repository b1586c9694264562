// The multi-line text box under every clipboard state a paste may meet: no
// data, data with no format at all (what crashes Qt 6.4's own control), data
// with no text, formats that vanish while the paste is under way, and text far
// beyond the box's bounds.
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "tests/ui/VanishingMimeData.h"
#include "ui/BoundedTextEdit.h"
#include "ui/ResultsBounds.h"

using namespace lanxitong;

namespace {

// One clipboard state: what is set on the clipboard, and the box's text after
// a paste into a box that holds "ab" with the caret between the letters.
struct ClipboardCase {
  const char* name;
  std::function<QMimeData*()> make;  // nullptr: the clipboard is cleared
  QString expected;
};

QList<ClipboardCase> Cases() {
  return {
      {"cleared", nullptr, "ab"},
      {"no format at all", [] { return new QMimeData; }, "ab"},
      {"an image only",
       [] {
         auto* data = new QMimeData;
         data->setImageData(QImage(4, 4, QImage::Format_RGB32));
         return data;
       },
       "ab"},
      {"an unknown format only",
       [] {
         auto* data = new QMimeData;
         data->setData("application/x-unknown", "12");
         return data;
       },
       "ab"},
      {"HTML only",
       [] {
         auto* data = new QMimeData;
         data->setHtml("<b>12</b>");
         return data;
       },
       "ab"},
      {"empty text",
       [] {
         auto* data = new QMimeData;
         data->setText(QString());
         return data;
       },
       "ab"},
      {"formats that vanish", [] { return new test::VanishingMimeData; }, "ab"},
      {"text",
       [] {
         auto* data = new QMimeData;
         data->setText("12");
         return data;
       },
       "a12b"},
      {"a number with a line break",
       [] {
         auto* data = new QMimeData;
         data->setText("12\r\n");
         return data;
       },
       "a12\nb"},
  };
}

}  // namespace

class PasteSafeTextEditTest : public QObject {
  Q_OBJECT
 private:
  BoundedTextEdit* box_ = nullptr;

  void Prepare(const ClipboardCase& c, QClipboard::Mode mode) {
    box_->setPlainText("ab");
    QTextCursor caret = box_->textCursor();
    caret.setPosition(1);
    box_->setTextCursor(caret);
    if (c.make) {
      QGuiApplication::clipboard()->setMimeData(c.make(), mode);
    } else {
      QGuiApplication::clipboard()->clear(mode);
    }
  }

 private slots:
  void init() {
    box_ = new BoundedTextEdit;
    box_->resize(406, 164);
    box_->show();
    box_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box_));
    box_->setFocus();
  }
  void cleanup() {
    delete box_;
    box_ = nullptr;
  }

  // Every way a user pastes from the clipboard, under every clipboard state.
  void everyClipboardStateEveryWay() {
    const struct {
      const char* name;
      std::function<void(BoundedTextEdit*)> paste;
    } ways[] = {
        {"paste()", [](BoundedTextEdit* box) { box->paste(); }},
        {"Ctrl+V",
         [](BoundedTextEdit* box) { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert",
         [](BoundedTextEdit* box) { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); }},
    };
    for (const ClipboardCase& c : Cases()) {
      for (const auto& way : ways) {
        Prepare(c, QClipboard::Clipboard);
        way.paste(box_);
        QVERIFY2(
            box_->toPlainText() == c.expected,
            qPrintable(QStringLiteral("%1 by %2: %3").arg(c.name, way.name, box_->toPlainText())));
      }
    }
  }

  // A middle-click pastes the primary selection where the platform has one
  // (X11); elsewhere it pastes nothing.
  void middleClickUnderEverySelectionState() {
    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    for (const ClipboardCase& c : Cases()) {
      Prepare(c, QClipboard::Selection);
      QTest::mouseClick(box_->viewport(), Qt::MiddleButton, {}, box_->cursorRect().center());
      const QString text = box_->toPlainText();
      QVERIFY2(text == (selection ? c.expected : QStringLiteral("ab")),
               qPrintable(QStringLiteral("%1: %2").arg(c.name, text)));
    }
  }

  // A drop offers its data for a look first: data with no text is refused.
  void dropWithoutTextIsRefused() {
    struct Probe : BoundedTextEdit {
      using PasteSafeTextEdit::canInsertFromMimeData;
    } probe;
    for (const ClipboardCase& c : Cases()) {
      if (!c.make) continue;
      std::unique_ptr<QMimeData> data(c.make());
      const bool hasText = c.expected != QStringLiteral("ab");
      QCOMPARE(probe.canInsertFromMimeData(data.get()), hasText);
    }
  }

  // Qt's own control on a paste of no format, in a process of its own: it
  // dies on the Qt versions the box's guard is for and lives on the others.
  void qtOwnControlOnAPasteOfNoFormat() {
    QProcess program;
    program.setProgram(QStringLiteral(LANXITONG_QT_PASTE_OF_NO_FORMAT));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    QVERIFY(program.waitForFinished(60'000));
    const bool survived = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    qInfo("Qt %s: its own control %s a paste of no format", qVersion(),
          survived ? "survives" : "dies on");
    QCOMPARE(!survived, kQtTextControlCrashesOnPasteOfNoFormat);
  }

  // A read-only box takes nothing.
  void readOnlyTakesNothing() {
    box_->setReadOnly(true);
    Prepare(Cases().back(), QClipboard::Clipboard);
    box_->paste();
    QCOMPARE(box_->toPlainText(), QStringLiteral("ab"));
  }

  // One megabyte on one line is cut as a result's line is: the box keeps
  // kLineUnits of it and the cut mark.
  void longLineIsBounded() {
    box_->clear();
    QGuiApplication::clipboard()->setText(QString(1'000'000, u'7'));
    box_->paste();
    QCOMPARE(box_->document()->blockCount(), 1);
    const QString text = box_->toPlainText();
    QCOMPARE(text.size(), ResultsBounds::kLineUnits + 1);
    QCOMPARE(text.back(), QChar(ResultsBounds::kCutMark));
  }

  // Pastes beyond what the box keeps drop its oldest lines; the new text goes
  // at the end.
  void manyPastesStayWithinTheKeptBounds() {
    box_->clear();
    QString lines;
    for (int i = 0; i < 9'000; ++i) lines += QStringLiteral("%1\n").arg(i, 6, 10, QChar('0'));
    QGuiApplication::clipboard()->setText(lines);
    for (int i = 0; i < 8; ++i) box_->paste();
    QVERIFY(box_->document()->blockCount() <= ResultsBounds::kKeptLines);
    QVERIFY(box_->document()->characterCount() <= ResultsBounds::kKeptUnits);
    QVERIFY(box_->toPlainText().endsWith(QStringLiteral("008999\n")));
  }
};

QTEST_MAIN(PasteSafeTextEditTest)
#include "PasteSafeTextEditTest.moc"
