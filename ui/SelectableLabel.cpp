/*
 * Gives marked labels an accessible interface that reads their text and selection straight from
 * the QLabel, so there is no second copy to keep in step. makeSelectableLabel installs a factory
 * and marks the label; when Qt next asks for that label's interface, the factory sees the mark and
 * makes one with text support. Offsets count UTF-16 units of the label's text() string.
 */
#include "ui/SelectableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <algorithm>

namespace lanxitong {

namespace {

const char kSelectableProperty[] = "lanxitongSelectableLabel";

// A label as static text with a text interface over its plain text; the
// selection is the label's own.
class SelectableLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit SelectableLabelInterface(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  // The cast matters: the text interface is a second base class, whose address can differ from
  // `this`, and a void* lets the caller correct nothing.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    // An accessible name set on the label wins over its text.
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
    // QLabel holds one selection at most, so only index 0 can have a range. A selection of 5 units
    // from 3 gives 3 and 8; otherwise both offsets stay 0.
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
    // Clamping against `start` keeps the length from going negative: in a text of 10 units, (4,
    // 50) selects 4 to 10 and (8, 3) selects nothing.
    const int end = std::clamp(endOffset, start, characterCount());
    label()->setSelection(start, end - start);
  }
  // No caret is tracked; the start of the selection stands in for it.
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
  // Reports the whole text as one run without attributes, whatever the offset.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    static_cast<void>(offset);
    return QString();
  }

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

QAccessibleInterface* selectableLabelInterface(const QString& className, QObject* object) {
  // A null answer leaves the object to Qt's other factories, so unmarked labels keep their usual
  // interface.
  if (className != QLatin1String("QLabel")) return nullptr;
  auto* label = qobject_cast<QLabel*>(object);
  if (!label || !label->property(kSelectableProperty).toBool()) return nullptr;
  return new SelectableLabelInterface(label);
}

}  // namespace

void makeSelectableLabel(QLabel* label) {
  // The static's initialiser runs once, so further labels do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&selectableLabelInterface);
    return true;
  }();
  static_cast<void>(installed);
  label->setProperty(kSelectableProperty, true);
  // Qt makes (and keeps) a control's accessible interface as soon as the
  // control reports a change, even while it is being built: the one made
  // before is dropped, so that the next is made here.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Set after the interaction flags, because QLabel changes its focus policy along with them.
  label->setFocusPolicy(Qt::TabFocus);
}

}  // namespace lanxitong
