#include "ui/platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVariant>
#include <cassert>
#include <new>
#include <utility>

#include "ui/platform/Application.h"

namespace lanxitong {

namespace {

// The watch waiting for the next form allocated on this thread.
thread_local TFormAllocationWatch* pendingWatch = nullptr;

}  // namespace

TFormAllocationWatch::TFormAllocationWatch(Callback onAllocated, void* context) noexcept
    : onAllocated_(onAllocated), context_(context) {
  assert(!pendingWatch);
  pendingWatch = this;
}

TFormAllocationWatch::~TFormAllocationWatch() {
  if (pendingWatch == this) pendingWatch = nullptr;
}

void* TForm::operator new(std::size_t size) {
  void* storage = ::operator new(size);
  if (TFormAllocationWatch* watch = std::exchange(pendingWatch, nullptr)) {
    watch->onAllocated_(watch->context_, storage);
  }
  return storage;
}

void TForm::operator delete(void* storage, std::size_t size) noexcept {
  ::operator delete(storage, size);
}

QFont DeclaredFont(const QString& family, int height) {
  QFont font;
  // The declared family first; then the same family under its Latin name, and
  // fonts that carry Chinese on Linux and macOS.
  font.setFamilies({family, QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("PingFang SC"), QStringLiteral("Sans Serif")});
  font.setPixelSize(height < 0 ? -height : height > 0 ? height : 13);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

TForm::~TForm() = default;

void TForm::SetFixedFrame(QSize clientSize) {
  setFixedSize(clientSize);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
}

void TForm::ApplyDeclaredFont() {
  const QString family = property("FontName").toString();
  if (family.isEmpty()) return;
  setFont(DeclaredFont(family, property("FontHeight").toInt()));
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && Application && Application->MainForm() == this) {
    Application->Terminate();
  }
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), panel_(new QLabel(this)) {
  setSizeGripEnabled(false);
  panel_->setObjectName(QStringLiteral("StatusPanel"));
  panel_->setTextFormat(Qt::PlainText);
  // The last (here the only) panel reaches to the right edge, whatever its
  // declared width.
  addWidget(panel_, 1);
  // The system's status bar font, not the form's.
  QFont system = QApplication::font(this);
  system.setFamilies(system.families().isEmpty() ? QStringList{system.family()}
                                                 : system.families());
  system.setPointSizeF(system.pointSizeF() > 0 ? system.pointSizeF() : 9.0);
  setFont(system);
}

QString TStatusBar::panelText() const { return panel_->text(); }

void TStatusBar::setPanelText(const QString& text) { panel_->setText(text); }

}  // namespace lanxitong
