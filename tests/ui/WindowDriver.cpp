// lanxitong-window-driver: the window program's start-up with the window's
// seams pointed at a given settings file and query server, and one scripted
// action, so that tests and a look under Xvfb can drive the real window as a
// process of its own.
//
//   lanxitong-window-driver --ini PATH [--host NAME] [--port PORT]
//                           [--card NUMBER] [--close-on-input] [--quit-after-query]
//                           [--refuse-threads] [--linger MS] [--query-after MS]
//                           [--update-without-browser]
//
// --refuse-threads makes every new thread fail to start (as at a limit on
// threads, which root does not meet) from just before the click on 查询.
// --host asks NAME (looked up by the system's resolver) instead of 127.0.0.1.
// --card puts NUMBER into the number box and clicks 查询 once the window is
// shown (an empty NUMBER shows the plain message box). --close-on-input
// closes the window when a line comes on standard input (during the query);
// --quit-after-query closes it once the query has ended, printing the status
// line's whole text on standard output; --linger waits MS milliseconds before that
// close (for a listener that asks the window about the events it heard).
// --card presses 查询 as the keyboard does: the focus on it first;
// --query-after waits MS milliseconds before that.
// --update-without-browser presses 软件更新 (the focus on it) on a system
// where no browser opens the link, prints the status line's whole text, lingers and
// closes. The exit code is the program's.
#if defined(__linux__)
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "query/QueryCard.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/Style.h"
#include "ui/Translations.h"
#include "ui/platform/Display.h"
#include "ui/platform/GuardedApplication.h"

using namespace lanxitong;

namespace {

// From now on, creating a thread fails in every thread of this process:
// clone3 answers ENOSYS (the C library then falls back to clone) and clone
// with CLONE_THREAD answers EAGAIN, what the kernel answers at RLIMIT_NPROC.
// New processes (clone without CLONE_THREAD) are left alone.
bool RefuseNewThreads() {
#if defined(__linux__) && defined(__x86_64__)
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string ini;
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
  std::optional<QString> card;
  bool closeOnInput = false;
  bool quitAfterQuery = false;
  bool refuseThreads = false;
  bool updateWithoutBrowser = false;
  int lingerMs = 0;
  int queryAfterMs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else if (arg == "--host" && i + 1 < argc) {
      host = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
    } else if (arg == "--card" && i + 1 < argc) {
      card = QString::fromUtf8(argv[++i]);
    } else if (arg == "--close-on-input") {
      closeOnInput = true;
    } else if (arg == "--linger" && i + 1 < argc) {
      lingerMs = std::stoi(argv[++i]);
    } else if (arg == "--query-after" && i + 1 < argc) {
      queryAfterMs = std::stoi(argv[++i]);
    } else if (arg == "--refuse-threads") {
      refuseThreads = true;
    } else if (arg == "--quit-after-query") {
      quitAfterQuery = true;
    } else if (arg == "--update-without-browser") {
      updateWithoutBrowser = true;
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
  GuardedApplication application(programNameOnly, argv, &showError);
  MainWindow::Seams seams;
  seams.settingsLocation = [ini] { return SettingsLocation{ini, ini}; };
  seams.queryServer = QueryServer{{host, port}, BuiltInQueryServer().demonstration};
  if (updateWithoutBrowser) seams.openLink = [](const QString&) { return false; };
  try {
    setUpApplication();
    MainWindow window(seams);
    if (card) {
      // --query-after: for a listener on the accessibility bus, which learns
      // of a new program only some time after it starts and misses what the
      // program says before then (nothing the program can see tells when).
      QTimer::singleShot(queryAfterMs, &window, [&] {
        window.cardNumberBox()->setEditText(*card);
        if (closeOnInput) {
          // A line on standard input closes the window. Read on a thread of
          // its own: a socket notifier cannot watch a pipe on Windows.
          QPointer<MainWindow> target(&window);
          std::thread([target] {
            char c = 0;
            while (std::fread(&c, 1, 1, stdin) == 1 && c != '\n') {
            }
            QMetaObject::invokeMethod(
                qApp,
                [target] {
                  if (target) target->close();
                },
                Qt::QueuedConnection);
          }).detach();
        }
        if (quitAfterQuery) {
          QObject::connect(&window, &MainWindow::queryEnded, &window, [&window, lingerMs] {
            std::printf("%s\n", window.statusText().toUtf8().constData());
            std::fflush(stdout);
            QTimer::singleShot(lingerMs, &window, &QWidget::close);
          });
        }
        if (refuseThreads && !RefuseNewThreads()) {
          std::fprintf(stderr, "lanxitong-window-driver: cannot refuse threads here\n");
          std::exit(77);
        }
        window.queryButton()->setFocus(Qt::TabFocusReason);
        window.queryButton()->click();
      });
    }
    if (updateWithoutBrowser) {
      QTimer::singleShot(500, &window, [&window, lingerMs] {
        window.updateButton()->setFocus(Qt::TabFocusReason);
        window.updateButton()->click();
        std::printf("%s\n", window.statusText().toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(lingerMs, &window, &QWidget::close);
      });
    }
    window.showCentred();
    return application.exec();
  } catch (...) {
    showLastResortError(std::current_exception());
    return 1;
  }
}
