// displayFound where a display is there: a Wayland compositor listening at
// WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR or an absolute path), a platform
// chosen by QT_QPA_PLATFORM, a Wayland connection handed down. Where none is,
// tests/ui/no-display.sh runs the program itself; an X server is met under
// Xvfb by scripts/check-package.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ui/platform/Display.h"

namespace {

// A socket listening at `path` for as long as it lives, as a compositor's.
class Listener {
 public:
  explicit Listener(const QByteArray& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    listening_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 4) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

void SetVariable(const char* name, const QByteArray& value) {
  if (value.isNull()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.constData(), 1);
  }
}

}  // namespace

class DisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void found_data() {
    QTest::addColumn<QByteArray>("waylandDisplay");  // "<runtime>" is the runtime folder
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("waylandSocket");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("found");
    QTest::addRow("compositor by name in XDG_RUNTIME_DIR")
        << QByteArray("wayland-test") << QByteArray() << QByteArray() << true << true;
    QTest::addRow("compositor by absolute path")
        << QByteArray("<runtime>/wayland-test") << QByteArray() << QByteArray() << true << true;
    QTest::addRow("socket file left, nobody listening")
        << QByteArray("wayland-test") << QByteArray() << QByteArray() << false << false;
    QTest::addRow("platform chosen by name")
        << QByteArray() << QByteArray("offscreen") << QByteArray() << false << true;
    QTest::addRow("empty platform name")
        << QByteArray() << QByteArray("") << QByteArray() << false << false;
    QTest::addRow("connection handed down")
        << QByteArray() << QByteArray() << QByteArray("3") << false << true;
  }
  void found() {
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, waylandSocket);
    QFETCH(bool, listening);
    QFETCH(bool, found);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray folder = QFile::encodeName(runtime.path());
    const QByteArray socketPath = folder + "/wayland-test";
    std::optional<Listener> compositor;
    compositor.emplace(socketPath);
    QVERIFY(compositor->listening());
    if (!listening) compositor.reset();  // closed: the socket file stays, no one answers
    waylandDisplay.replace("<runtime>", folder);
    SetVariable("DISPLAY", QByteArray());
    SetVariable("XDG_RUNTIME_DIR", folder);
    SetVariable("WAYLAND_DISPLAY", waylandDisplay);
    SetVariable("QT_QPA_PLATFORM", platform);
    SetVariable("WAYLAND_SOCKET", waylandSocket);
    QCOMPARE(lanxitong::displayFound(), found);
  }
};

QTEST_APPLESS_MAIN(DisplayTest)
#include "DisplayTest.moc"
