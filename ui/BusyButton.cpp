#include "ui/BusyButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <QStyle>

namespace lanxitong {

namespace {

const char kBusyProperty[] = "busy";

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

QAccessibleInterface* busyButtonInterface(const QString& className, QObject* object) {
  if (className != QLatin1String("QPushButton")) return nullptr;
  auto* button = qobject_cast<QPushButton*>(object);
  if (!button || !button->property(kBusyProperty).isValid()) return nullptr;
  return new BusyButtonInterface(button);
}

}  // namespace

void setBusyLook(QPushButton* button, bool busy) {
  static const bool installed = [] {
    QAccessible::installFactory(&busyButtonInterface);
    return true;
  }();
  static_cast<void>(installed);
  const QVariant before = button->property(kBusyProperty);
  if (before.isValid() && before.toBool() == busy) return;
  button->setProperty(kBusyProperty, busy);
  // Qt makes (and keeps) a control's accessible interface as soon as the
  // control reports a change, even while it is being built: the one made
  // before the button could be busy is dropped, and the next made here.
  if (!before.isValid()) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button)) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
  }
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

}  // namespace lanxitong
