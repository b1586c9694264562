// Helpers for the window tests: modal boxes found and closed by the test.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace lanxitong::test {

// What a modal message box showed.
struct SeenBox {
  bool seen = false;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;  // text of the default button, empty when none
  QString escapeButton;   // text of the escape button, empty when none
};

// Watches for the next modal message box, records what it shows and closes it
// with its escape button (or its first button). Gives up after 10 s so that a
// box that never comes cannot block the test. Keep the catcher alive until
// the code that shows the box has returned.
class BoxCatcher {
 public:
  BoxCatcher() : seen_(std::make_shared<SeenBox>()), timer_(new QTimer) {
    auto seen = seen_;
    QTimer* timer = timer_;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, timer, [seen, timer, started] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        if (started->elapsed() > 10'000) timer->stop();
        return;
      }
      timer->stop();
      seen->seen = true;
      seen->caption = box->windowTitle();
      seen->text = box->text();
      seen->icon = box->icon();
      for (QAbstractButton* button : box->buttons()) seen->buttons << button->text();
      if (box->defaultButton()) seen->defaultButton = box->defaultButton()->text();
      if (box->escapeButton()) seen->escapeButton = box->escapeButton()->text();
      QAbstractButton* closer = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
      if (closer) {
        closer->click();
      } else {
        box->reject();
      }
    });
    timer->start(5);
  }
  ~BoxCatcher() { delete timer_; }
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;

  const SeenBox& Box() const { return *seen_; }

 private:
  std::shared_ptr<SeenBox> seen_;
  QTimer* timer_;
};

}  // namespace lanxitong::test
