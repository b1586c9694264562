// lanxitong-window-driver: the window program's start-up with the window's
// seams pointed at a given settings file and query server, and one scripted
// action, so that tests and a look under Xvfb can drive the real window as a
// process of its own.
//
//   lanxitong-window-driver --ini PATH [--port PORT] [--card NUMBER]
//                           [--close-on-input] [--quit-after-query]
//
// --card puts NUMBER into the number box and clicks 查询 once the window is
// shown (an empty NUMBER shows the plain message box). --close-on-input
// closes the window when a line comes on standard input (during the query);
// --quit-after-query closes it once the query has ended. The exit code is the
// program's.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "query/QueryCard.h"
#include "ui/MainWindow.h"
#include "ui/platform/Display.h"
#include "ui/platform/ErrorDisplay.h"
#include "ui/platform/GuardedApplication.h"
#include "ui/platform/ShowCentred.h"
#include "ui/platform/StyleLoader.h"
#include "ui/platform/Translations.h"

using namespace lanxitong;

int main(int argc, char* argv[]) {
  std::string ini;
  std::uint16_t port = 8080;
  std::optional<QString> card;
  bool closeOnInput = false;
  bool quitAfterQuery = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
    } else if (arg == "--card" && i + 1 < argc) {
      card = QString::fromUtf8(argv[++i]);
    } else if (arg == "--close-on-input") {
      closeOnInput = true;
    } else if (arg == "--quit-after-query") {
      quitAfterQuery = true;
    } else {
      std::fprintf(stderr, "lanxitong-window-driver: unknown argument %s\n", arg.c_str());
      return 64;
    }
  }
  if (ini.empty()) {
    std::fprintf(stderr, "lanxitong-window-driver: --ini PATH is needed\n");
    return 64;
  }

  int programNameOnly = 1;
  GuardedApplication application(programNameOnly, argv);
  SetDesktopIdentity();
  InstallQtTranslations();
  MainWindow::Seams seams;
  seams.settingsLocation = [ini] { return SettingsLocation{ini, ini}; };
  seams.queryCard = [port](std::u16string_view text, QueryCancel& cancel) {
    return QueryCard(text, QueryEndpoint{"127.0.0.1", port}, QueryLimits{}, &cancel);
  };
  try {
    TryApplyStyle(QStringLiteral("TabletDark"));
    MainWindow window(seams);
    if (card) {
      QTimer::singleShot(0, &window, [&] {
        window.cardNumberBox()->setEditText(*card);
        if (closeOnInput) {
          auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &window);
          QObject::connect(input, &QSocketNotifier::activated, &window, [input, &window] {
            input->setEnabled(false);
            window.close();
          });
        }
        window.queryButton()->click();
        if (quitAfterQuery) window.close();
      });
    }
    ShowCentred(&window);
    return application.exec();
  } catch (...) {
    ShowLastResortError(std::current_exception());
    return 1;
  }
}
