// Helpers for the window tests: modal boxes answered in advance.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace lanxitong::test {

// The exit code of a loop that ExecWithin ended.
inline constexpr int kLoopTimedOut = -100;

// Runs the application's event loop, as the program does, until something
// quits it, and answers its exit code; a loop still running after `limitMs`
// is ended with kLoopTimedOut, so that the test fails instead of hanging.
inline int ExecWithin(int limitMs) {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kLoopTimedOut); });
  watchdog.start(limitMs);
  return QApplication::exec();
}

// What a modal message box showed.
struct SeenBox {
  bool seen = false;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat textFormat = Qt::AutoText;
  QStringList buttons;
  QString defaultButton;  // text of the default button, empty when none
  QString escapeButton;   // text of the escape button, empty when none
};

// Answers the next message box in advance. Create it before the code that may
// show a box: when a box is shown, what it shows is recorded at once, and the
// box is closed with its escape button (or its first button) as soon as its
// own modal loop runs. Boxes are modal and shown synchronously, so once that
// code has returned, Box().seen tells whether a box came: no timer, no
// waiting. Later boxes are left alone. Keep the catcher alive until the code
// that shows the box has returned.
class BoxCatcher : public QObject {
 public:
  BoxCatcher() { QApplication::instance()->installEventFilter(this); }
  ~BoxCatcher() override { QApplication::instance()->removeEventFilter(this); }
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;

  const SeenBox& Box() const { return seen_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (seen_.seen || event->type() != QEvent::Show) return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (!box) return false;
    seen_.seen = true;
    seen_.caption = box->windowTitle();
    seen_.text = box->text();
    seen_.icon = box->icon();
    seen_.textFormat = box->textFormat();
    for (QAbstractButton* button : box->buttons()) seen_.buttons << button->text();
    if (box->defaultButton()) seen_.defaultButton = box->defaultButton()->text();
    if (box->escapeButton()) seen_.escapeButton = box->escapeButton()->text();
    // Queued: the box is shown before its modal loop starts, and a box closed
    // before then would leave that loop running.
    QPointer<QMessageBox> shown(box);
    QMetaObject::invokeMethod(
        box,
        [shown] {
          if (!shown) return;
          QAbstractButton* closer =
              shown->escapeButton() ? shown->escapeButton() : shown->buttons().value(0);
          if (closer) {
            closer->click();
          } else {
            shown->reject();
          }
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  SeenBox seen_;
};

}  // namespace lanxitong::test
