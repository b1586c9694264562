// The soak's one view of the window program: how the window is started with
// its seams pointed at the soak's settings file and server, and where its
// controls are. Nothing else in the soak knows the window's class.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ui/QueryRunner.h"

namespace lanxitong::soak {

// The application object the window needs.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

class SoakWindow {
 public:
  struct Seams {
    std::filesystem::path settingsFile;
    // The query; the window's server is the build's own, and unused.
    std::function<QueryAnswer(std::u16string_view, QueryCancel&)> query;
    std::function<bool(const QString&)> openLink;
  };
  // Creates the window as the program does (the settings read included) and
  // shows it.
  explicit SoakWindow(Seams seams);
  // Destroys the window; a query still running is abandoned.
  ~SoakWindow();
  SoakWindow(const SoakWindow&) = delete;
  SoakWindow& operator=(const SoakWindow&) = delete;

  QWidget* Window() const;
  QComboBox* NumberBox() const;
  QPlainTextEdit* Results() const;
  QPlainTextEdit* Notice() const;
  QTabWidget* Pages() const;
  QString StatusText() const;
  // From the click on 查询 until its outcome is shown.
  bool QueryRunning() const;
  // What a user who wants a result aims at: the number box, the query
  // button, the results box and the clear button.
  std::vector<QWidget*> MainControls() const;
  // 查询, which stays enabled (but busy) while its query runs.
  QWidget* QueryButton() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lanxitong::soak
