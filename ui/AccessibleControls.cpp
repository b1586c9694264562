#include "ui/AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace lanxitong {

namespace {

const char kBusyProperty[] = "busy";
const char kSelectableProperty[] = "lanxitongSelectableLabel";

// Qt's own button interface, which does not report busy, is private to Qt:
// a button that can be busy gets this one, the same role, name and press
// action, with the busy state added.
class BusyButtonInterface : public QAccessibleWidget {
 public:
  explicit BusyButtonInterface(QPushButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = widget()->property(kBusyProperty).toBool();
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QPushButton*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<QPushButton*>(widget())->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
};

// A label as static text with a text interface over its plain text; the
// selection is the label's own.
class SelectableLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit SelectableLabelInterface(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return label()->text();
    if (kind == QAccessible::Value) return label()->text();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.readOnly = true;
    return state;
  }

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !label()->hasSelectedText()) return;
    *startOffset = label()->selectionStart();
    *endOffset = *startOffset + static_cast<int>(label()->selectedText().size());
  }
  int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int) override { label()->setSelection(0, 0); }
  void setSelection(int, int startOffset, int endOffset) override {
    const int start = std::clamp(startOffset, 0, characterCount());
    const int end = std::clamp(endOffset, start, characterCount());
    label()->setSelection(start, end - start);
  }
  int cursorPosition() const override {
    return label()->hasSelectedText() ? label()->selectionStart() : 0;
  }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const int start = std::clamp(startOffset, 0, characterCount());
    const int end = std::clamp(endOffset, start, characterCount());
    return label()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(label()->text().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    static_cast<void>(offset);
    return QString();
  }

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// The interfaces above for the controls marked with their properties; Qt's
// own for every other.
QAccessibleInterface* controlInterface(const QString& className, QObject* object) {
  if (className == QLatin1String("QPushButton")) {
    auto* button = qobject_cast<QPushButton*>(object);
    if (button && button->property(kBusyProperty).isValid()) return new BusyButtonInterface(button);
  } else if (className == QLatin1String("QLabel")) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kSelectableProperty).toBool()) {
      return new SelectableLabelInterface(label);
    }
  }
  return nullptr;
}

// Makes `control`'s next accessible interface come from controlInterface().
// Qt makes (and keeps) a control's interface as soon as the control reports a
// change, even while it is being built: the one made before is dropped.
void useOwnInterface(QWidget* control) {
  static const bool installed = [] {
    QAccessible::installFactory(&controlInterface);
    return true;
  }();
  static_cast<void>(installed);
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace

void setBusyLook(QPushButton* button, bool busy) {
  const QVariant before = button->property(kBusyProperty);
  if (before.isValid() && before.toBool() == busy) return;
  button->setProperty(kBusyProperty, busy);
  if (!before.isValid()) useOwnInterface(button);
  // A property selector of the style sheet is matched when the widget is
  // polished.
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->update();
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}

void makeSelectableLabel(QLabel* label) {
  label->setProperty(kSelectableProperty, true);
  useOwnInterface(label);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFocusPolicy(Qt::TabFocus);
}

}  // namespace lanxitong
