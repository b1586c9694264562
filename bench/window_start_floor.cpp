// window_start_floor: the least a Qt window program costs to start, for
// window_start to compare the window program with. A bare window of the main
// window's size (420x305, fixed) that shows one Chinese label, so that the
// Chinese font is looked up and loaded as the real window must; centred on the
// screen as the real window is. Reads no command line beyond the program name.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWidget>

int main(int, char** argv) {
  int programNameOnly = 1;
  QApplication application(programNameOnly, argv);
  QWidget window;
  window.setFixedSize(420, 305);
  window.setWindowTitle(QStringLiteral("澜溪通卡余额查询1.0"));
  auto* label = new QLabel(QStringLiteral("澜溪通卡余额查询"), &window);
  label->move(16, 20);
  window.show();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.frameSize(),
                                    screen->availableGeometry())
                    .topLeft());
  }
  return application.exec();
}
