/*
 * Starts the real main window with its settings path, card query and link opener replaced by the
 * soak's own. The accessors ask that window directly, so the pointers they return must not outlive
 * the SoakWindow.
 */
#include "tests/ui/soak/SoakWindow.h"

#include <QLabel>

#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/platform/GuardedApplication.h"

namespace lanxitong::soak {

// Qt keeps the reference to `argc`, so the caller's variable must outlive the returned
// application.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  auto application = std::make_unique<GuardedApplication>(argc, argv, &showError);
  setUpApplication();
  return application;
}

struct SoakWindow::Impl {
  MainWindow window;
  explicit Impl(MainWindow::Seams seams) : window(std::move(seams)) {}
};

SoakWindow::SoakWindow(Seams seams) {
  MainWindow::Seams windowSeams;
  // Both fields name the same file. The path is captured by value because `seams` ends with the
  // constructor.
  windowSeams.settingsLocation = [file = seams.settingsFile] {
    return SettingsLocation{file, file};
  };
  // The window's endpoint is dropped here, so the callback alone decides where a query goes.
  windowSeams.queryCard = [query = seams.query](std::u16string_view text, const QueryEndpoint&,
                                                QueryCancel& cancel) {
    return query(text, cancel);
  };
  windowSeams.openLink = seams.openLink;
  impl_ = std::make_unique<Impl>(std::move(windowSeams));
  impl_->window.showCentred();
}

// Defaulted here because unique_ptr can delete Impl only where its type is complete.
SoakWindow::~SoakWindow() = default;

QWidget* SoakWindow::Window() const { return &impl_->window; }
QComboBox* SoakWindow::NumberBox() const { return impl_->window.cardNumberBox(); }
QPlainTextEdit* SoakWindow::Results() const { return impl_->window.resultsView(); }
QPlainTextEdit* SoakWindow::Notice() const { return impl_->window.noticeView(); }
QTabWidget* SoakWindow::Pages() const { return impl_->window.pages(); }
QString SoakWindow::StatusText() const { return impl_->window.statusText(); }
bool SoakWindow::QueryRunning() const { return impl_->window.isQueryRunning(); }

std::vector<QWidget*> SoakWindow::MainControls() const {
  const MainWindow& w = impl_->window;
  return {w.cardNumberBox(), w.queryButton(), w.resultsView(), w.clearButton()};
}

QWidget* SoakWindow::QueryButton() const { return impl_->window.queryButton(); }

}  // namespace lanxitong::soak
