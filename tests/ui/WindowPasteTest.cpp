// Pastes of nothing into every text control of the window: the clipboard (and
// on X11 the primary selection) cleared, holding data with no format at all,
// data with no text (an image, HTML alone), or formats that vanish while the
// paste is under way; by every way a user pastes. Each control keeps its text
// and the window lives on. Qt 6.4's own multi-line control (not 6.8's) crashes on the
// second of these (see PasteSafeTextEdit).
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/ui/VanishingMimeData.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MainWindow.h"

using namespace lanxitong;

namespace {

struct EmptyState {
  const char* name;
  std::function<QMimeData*()> make;  // nullptr: cleared
};

const EmptyState kStates[] = {
    {"cleared", nullptr},
    {"no format at all", [] { return new QMimeData; }},
    {"an image only",
     [] {
       auto* data = new QMimeData;
       data->setImageData(QImage(4, 4, QImage::Format_RGB32));
       return data;
     }},
    {"HTML only",
     [] {
       auto* data = new QMimeData;
       data->setHtml(QStringLiteral("<b>12</b>"));
       return data;
     }},
    {"formats that vanish", [] { return new test::VanishingMimeData; }},
};

void SetState(const EmptyState& state, QClipboard::Mode mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (state.make) {
    clipboard->setMimeData(state.make(), mode);
  } else {
    clipboard->clear(mode);
  }
}

// The text a control shows, whatever its kind.
QString TextOf(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
  if (auto* box = qobject_cast<QPlainTextEdit*>(control)) return box->toPlainText();
  return {};
}

// The standard context menu's Paste, as a user picks it (it may be disabled,
// as Qt disables it for a clipboard without text), then the slot the menu
// calls, which pastes whatever the menu shows.
void PasteFromContextMenu(QWidget* control) {
  std::unique_ptr<QMenu> menu;
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    menu.reset(line->createStandardContextMenu());
    line->paste();
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
    menu.reset(box->createStandardContextMenu());
    box->paste();
  }
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QStringLiteral("edit-paste")) action->trigger();
  }
}

}  // namespace

class WindowPasteTest : public QObject, private test::WindowFixture {
  Q_OBJECT
 private:
  // Every text control a user can paste into: the number box's edit, the
  // results box, the notice.
  QList<QWidget*> TextControls() const {
    return {Window()->cardNumberBox()->lineEdit(), Window()->resultsView(), Window()->noticeView()};
  }
  void ShowPageOf(QWidget* control) {
    Window()->pages()->setCurrentWidget(control == Window()->noticeView() ? Window()->noticePage()
                                                                          : Window()->queryPage());
  }

 private slots:
  void init() {
    StartTest();
    Start(Seams());
    Window()->cardNumberBox()->setEditText(QStringLiteral("12345678"));
    Window()->resultsView()->setPlainText(QStringLiteral("卡号：12345678\n"));
  }
  void cleanup() { EndTest(); }

  void pasteOfNothingChangesNothing() {
    const struct {
      const char* name;
      std::function<void(QWidget*)> paste;
    } ways[] = {
        {"Ctrl+V", [](QWidget* c) { QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](QWidget* c) { QTest::keyClick(c, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the context menu", PasteFromContextMenu},
    };
    for (QWidget* control : TextControls()) {
      ShowPageOf(control);
      const QString before = TextOf(control);
      for (const EmptyState& state : kStates) {
        for (const auto& way : ways) {
          SetState(state, QClipboard::Clipboard);
          control->setFocus();
          way.paste(control);
          QVERIFY2(TextOf(control) == before, qPrintable(QStringLiteral("%1, %2 by %3: «%4»")
                                                             .arg(control->objectName(), state.name,
                                                                  way.name, TextOf(control))));
        }
      }
    }
    QVERIFY(Window()->isVisible());
  }

  // A middle-click pastes the primary selection where there is one (X11).
  void middleClickWithNothingSelected() {
    if (!QGuiApplication::clipboard()->supportsSelection()) {
      QSKIP("no primary selection on this platform (run under Xvfb to cover it)");
    }
    for (QWidget* control : TextControls()) {
      ShowPageOf(control);
      if (!control->isVisible()) continue;  // the hidden version field
      const QString before = TextOf(control);
      QWidget* target = qobject_cast<QPlainTextEdit*>(control)
                            ? static_cast<QPlainTextEdit*>(control)->viewport()
                            : control;
      for (const EmptyState& state : kStates) {
        SetState(state, QClipboard::Selection);
        QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(5, 5));
        QVERIFY2(TextOf(control) == before,
                 qPrintable(QStringLiteral("%1, %2").arg(control->objectName(), state.name)));
      }
    }
  }
};

LANXITONG_WINDOW_TEST_MAIN(WindowPasteTest)
#include "WindowPasteTest.moc"
