// The one fixture of the window tests: the main window as the program builds
// it, its settings file in a temporary folder of its own, and the test
// program's application as main() makes it.
#pragma once

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "settings/IniFile.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/platform/Display.h"
#include "ui/platform/GuardedApplication.h"

namespace lanxitong::test {

class WindowFixture {
 public:
  // A fresh settings folder and no window; call from the test's init().
  void StartTest() {
    window_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }
  // Destroys the window; call from the test's cleanup().
  void EndTest() { window_.reset(); }

  // The settings file of the window: Config.ini in the test's folder.
  std::filesystem::path IniPath() const {
    return std::filesystem::path(dir_->filePath("Config.ini").toStdString());
  }
  QString FolderPath(const QString& name) const { return dir_->filePath(name); }
  bool IniExists() const { return std::filesystem::exists(IniPath()); }
  QByteArray IniBytes() const {
    QFile file(dir_->filePath("Config.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The card number saved in the settings file; "<none>" when there is none.
  QString SavedNumber() const {
    return QString::fromStdU16String(
        IniFile(IniPath()).ReadString(u"软件参数", u"卡号", u"<none>"));
  }
  void SaveNumber(const QString& number) const {
    IniFile(IniPath()).WriteString(u"软件参数", u"卡号", number.toStdU16String());
  }

  // Seams with the settings file in the test's folder (read and written
  // there); the query and the link opener are the test's to set.
  MainWindow::Seams Seams() const {
    MainWindow::Seams seams;
    const std::filesystem::path ini = IniPath();
    seams.settingsLocation = [ini] { return SettingsLocation{ini, ini}; };
    return seams;
  }

  // Builds the window (a failure at start shows its box during this call).
  MainWindow* Build(MainWindow::Seams seams) {
    window_ = std::make_unique<MainWindow>(std::move(seams));
    return window_.get();
  }
  // Builds the window and shows it as the program does (centred, activated),
  // waiting until it is the active window.
  MainWindow* Start(MainWindow::Seams seams) {
    Build(std::move(seams));
    window_->showCentred();
    window_->activateWindow();
    [this] { QVERIFY(QTest::qWaitForWindowActive(window_.get())); }();
    return window_.get();
  }
  MainWindow* Window() const { return window_.get(); }

  // Puts `number` into the number box, clicks 查询 and runs the loop until
  // the query has ended (its outcome shown) or the window was closed.
  void Query(const QString& number) const {
    window_->cardNumberBox()->setEditText(number);
    QTest::mouseClick(window_->queryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isQueryRunning(), 60'000);
  }
  // Clicks 查询 and runs the loop until the query (if one started) has ended.
  void ClickQuery() const {
    QTest::mouseClick(window_->queryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isQueryRunning(), 60'000);
  }
  // Runs the loop until a query that runs has ended.
  void WaitForQuery() const { QTRY_VERIFY_WITH_TIMEOUT(!window_->isQueryRunning(), 60'000); }
  QString Status() const { return window_->statusLabel()->text(); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace lanxitong::test

// The test program's main: the application as the window program makes it
// (only the program's name reaches Qt; the program's one start-up), then the
// tests.
#define LANXITONG_WINDOW_TEST_MAIN(TestClass)                                                \
  int main(int argc, char** argv) {                                                          \
    int programNameOnly = 1;                                                                 \
    lanxitong::GuardedApplication application(programNameOnly, argv, &lanxitong::showError); \
    lanxitong::setUpApplication();                                                           \
    TestClass test;                                                                          \
    return QTest::qExec(&test, argc, argv);                                                  \
  }
