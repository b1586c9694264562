#include "ui/AccessibleControls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#if QT_VERSION > QT_VERSION_CHECK(6, 4, 2)
#pragma message( \
    "setSelectableLabelText: checked against Qt 6.4.2 only; see whether this Qt's selectable label still reports each new text twice on AT-SPI")
#endif

namespace lanxitong {

namespace {

const char kBusyProperty[] = "busy";
const char kSelectableProperty[] = "lanxitongSelectableLabel";
// Set while a selectable label lays its text out (settleQuietly, QuietPaint):
// its interface then offers no text interface.
const char kQuietProperty[] = "lanxitongQuietLabel";
const char kNamedComboBoxProperty[] = "lanxitongNamedComboBox";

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
    if (type == QAccessible::TextInterface) {
      return widget()->property(kQuietProperty).toBool()
                 ? nullptr
                 : static_cast<QAccessibleTextInterface*>(this);
    }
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

// An editable combo box: its name is the name Qt gives any widget (the
// accessible name, else the buddy label's text), its value the box's text.
// The children are the drop-down list and the edit, in that order, as in
// Qt's own interface.
class NamedComboBoxInterface : public QAccessibleWidget {
 public:
  explicit NamedComboBoxInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return box()->currentText();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = box()->isEditable();
    state.expandable = true;
    state.expanded = box()->view() && box()->view()->isVisible();
    return state;
  }

  int childCount() const override { return box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->lineEdit()) {
      return QAccessible::queryAccessibleInterface(box()->lineEdit());
    }
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QLineEdit* edit = box()->lineEdit();
    if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y)) {
      return child(1);
    }
    return nullptr;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      if (box()->view() && box()->view()->isVisible()) {
        box()->hidePopup();
      } else {
        box()->showPopup();
      }
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Fills and lays out `label`'s text control now, while its interface offers
// no text interface, so that the bridge drops what the control reports (a
// label does that when it is next measured or painted after a change of its
// text).
void settleQuietly(QLabel* label) {
  label->setProperty(kQuietProperty, true);
  static_cast<void>(label->sizeHint());
  label->setProperty(kQuietProperty, false);
}

// Paints a selectable label quietly. A change of its size, font or margins
// (the pending resize when the window is first shown, the style's polish)
// has the label lay its text out again when it next paints, which the
// control reports as the whole text removed and inserted. The label's own
// handling of the paint event runs here, inside the quiet time.
class QuietPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    watched->setProperty(kQuietProperty, true);
    watched->event(event);
    watched->setProperty(kQuietProperty, false);
    return true;
  }
};

// The interfaces above for the controls marked with their properties; Qt's
// own for every other.
QAccessibleInterface* controlInterface(const QString& className, QObject* object) {
  if (className == QLatin1String("QComboBox")) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && box->property(kNamedComboBoxProperty).toBool()) {
      return new NamedComboBoxInterface(box);
    }
  } else if (className == QLatin1String("QPushButton")) {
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
  // A click gives it the focus; Tab never does.
  label->setFocusPolicy(Qt::ClickFocus);
  // The text control made just now fills its document at the label's next
  // layout, which setWordWrap asks for (QLabel has no call that only does
  // that): done quietly here, and in each paint.
  label->setWordWrap(label->wordWrap());
  settleQuietly(label);
  label->installEventFilter(new QuietPaint(label));
}

void setSelectableLabelText(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setProperty(kQuietProperty, true);
  label->setText(text);
  settleQuietly(label);
  QAccessibleTextInsertEvent inserted(label, 0, text);
  QAccessible::updateAccessibility(&inserted);
}

void nameComboBoxByLabel(QComboBox* box) {
  box->setProperty(kNamedComboBoxProperty, true);
  useOwnInterface(box);
}

}  // namespace lanxitong
