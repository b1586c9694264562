/*
 * Puts a factory ahead of Qt's own that supplies a custom accessible interface for named combo
 * boxes; for other objects it returns null and Qt asks the next factory.
 */
#include "ui/platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace lanxitong {

namespace {

class NamedComboBox : public QAccessibleWidget {
 public:
  explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    const auto* box = static_cast<QComboBox*>(widget());
    switch (t) {
      case QAccessible::Name:
        return box->accessibleName();
      case QAccessible::Value:
        return box->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = static_cast<QComboBox*>(widget())->isEditable();
    return state;
  }
};

QAccessibleInterface* NamedComboBoxFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QComboBox")) return nullptr;
  auto* box = qobject_cast<QComboBox*>(object);
  // Qt keeps the first interface it gets for an object, so a name set after that query does not
  // bring NamedComboBox into use.
  if (!box || box->accessibleName().isEmpty()) return nullptr;
  return new NamedComboBox(box);
}

}  // namespace

void InstallAccessibleNames() {
  // The initialiser of the static runs on the first call only, so repeated calls install one
  // factory.
  static const bool installed = [] {
    QAccessible::installFactory(NamedComboBoxFactory);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace lanxitong
