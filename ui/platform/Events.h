// Event glue: typed characters and double-clicks delivered to handlers.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace lanxitong {

// The character that a key press types, as a keyboard delivers it to a text
// control: its text, Backspace (8) and Enter (13) for their keys, the control
// characters 1 to 26 for Ctrl with a letter (Ctrl+C is 3, Ctrl+V is 22,
// Ctrl+X is 24). Empty for keys that type no character: Tab, Delete, arrows,
// Home, End, function keys, modifiers alone.
QString TypedText(const QKeyEvent& event);

// A character filter on a text control: every character typed into `target`,
// by a key press or committed by an input method, goes through `onKeyPress`,
// which may replace it by the zero character; the control receives only the
// characters that come back unchanged or replaced by another non-zero one.
// Keys that type no character reach the control untouched; text that arrives
// another way (paste from the context menu, set by the program) is not seen.
// A failure of the handler goes to the default error display and the
// character is dropped.
class TKeyPressFilter : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(QObject* sender, QChar& key)>;

  // Installs itself on `target` and is owned by it. `sender` is what the
  // handler is told raised the event.
  TKeyPressFilter(QWidget* target, QObject* sender, Handler onKeyPress);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs each character through the handler; nullopt when the handler failed.
  std::optional<QString> Filter(const QString& typed);

  QWidget* target_;
  QObject* sender_;
  Handler onKeyPress_;
  bool forwarding_ = false;
};

// Calls `handler` (through the default error display) on a double-click with
// the left mouse button on any of `targets`. Owned by the first target.
class TDoubleClickHook : public QObject {
  Q_OBJECT
 public:
  TDoubleClickHook(std::initializer_list<QWidget*> targets, std::function<void()> handler);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> handler_;
};

}  // namespace lanxitong
