#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QPushButton>

#include "ui/platform/NativeTitle.h"

namespace lanxitong {

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText) {
  QMessageBox box(icon, caption, text, QMessageBox::NoButton);
  QPushButton* button = box.addButton(buttonText, QMessageBox::AcceptRole);
  box.setDefaultButton(button);
  box.setEscapeButton(button);
  // Plain text: messages come from failures and files, never markup.
  box.setTextFormat(Qt::PlainText);
  if (caption.isEmpty()) {
    box.winId();  // the native window, with Qt's title
    showEmptyNativeTitle(&box);
  }
  // With no parent, the box centres itself in the work area of the screen.
  box.exec();
}

void showMessage(const QString& text) {
  showBox(QMessageBox::NoIcon, QString(), text,
          QCoreApplication::translate("lanxitong::MessageBox", "OK"));
}

}  // namespace lanxitong
