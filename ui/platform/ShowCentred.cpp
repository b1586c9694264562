/*
 * Centres a window by moving it, showing it and moving it again.
 */
#include "ui/platform/ShowCentred.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace lanxitong {

namespace {

void CentreInWorkArea(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // A 400 x 300 frame in a 1920 x 1040 area at (0, 0) goes to (760, 370).
  window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->frameSize(),
                                   screen->availableGeometry())
                   .topLeft());
}

}  // namespace

void ShowCentred(QWidget* window) {
  CentreInWorkArea(window);
  window->show();
  CentreInWorkArea(window);
  window->activateWindow();
}

}  // namespace lanxitong
