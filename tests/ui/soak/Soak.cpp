#include "tests/ui/soak/Soak.h"

#include <time.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "query/QueryCard.h"
#include "settings/IniFile.h"
#include "tests/ui/soak/ClipboardContents.h"
#include "tests/ui/soak/Random.h"
#include "tests/ui/soak/SoakServer.h"
#include "tests/ui/soak/SoakWindow.h"
#include "ui/ResultsBounds.h"
#include "ui/StatusTexts.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>) && \
    (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__))
#include <sanitizer/common_interface_defs.h>
#define LANXITONG_SOAK_SANITIZER_CALLBACK 1
#endif
#endif

namespace lanxitong::soak {

namespace {

// --- the crash report ----------------------------------------------------

char g_progress[512] = "soak: no action yet\n";
std::atomic<long> g_actionsEnded{0};

volatile std::sig_atomic_t g_progressWritten = 0;

void WriteProgress() {
  if (g_progressWritten) return;
  g_progressWritten = 1;
  const char head[] = "\nsoak: DIED ";
  (void)!write(STDERR_FILENO, head, sizeof head - 1);
  (void)!write(STDERR_FILENO, g_progress, std::strlen(g_progress));
}

extern "C" void OnFatalSignal(int signal) {
  WriteProgress();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// --- the window's texts --------------------------------------------------

const std::u16string_view kSection = u"软件参数";
const std::u16string_view kCardNumberKey = u"卡号";

// The processor time of the calling thread.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What a read of the settings file answers for a stored value: its first
// 2047 UTF-16 units at most.
QString Readable(const QString& stored) { return stored.left(2047); }

std::set<QString> FailureTexts() {
  const QueryServer server = BuiltInQueryServer();
  std::set<QString> texts;
  const auto insert = [&](std::exception_ptr failure) {
    // Every form the status line may hold for it (a longer one that says
    // more, where it fits).
    for (const QString& form : queryFailureForms(DescribeFailure(failure), server)) {
      texts.insert(form);
    }
  };
  for (HttpFailure kind : {HttpFailure::kResolve, HttpFailure::kConnect, HttpFailure::kTimeout,
                           HttpFailure::kReply, HttpFailure::kCancelled}) {
    insert(std::make_exception_ptr(QueryError(kind, "x")));
  }
  insert(std::make_exception_ptr(QueryError(HttpFailure::kStatus, "x", 500)));
  insert(std::make_exception_ptr(std::bad_alloc()));
  insert(std::make_exception_ptr(std::runtime_error("x")));
  return texts;
}

// Eats a key that no control uses, to tell whether input reaches the window.
class InputProbe : public QObject {
 public:
  bool Reaches(QWidget* window) {
    seen_ = false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    return seen_;
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F35) {
      seen_ = true;
      return true;
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Drops input addressed to a window that is not shown. The soak's gestures
// are several events (a double-click is five), and when one of them closes
// the window, Qt would still deliver the rest to it; a display server
// delivers nothing to a window that is not mapped.
class HiddenWindowInput : public QObject {
 public:
  HiddenWindowInput() { qApp->installEventFilter(this); }
  ~HiddenWindowInput() override { qApp->removeEventFilter(this); }
  HiddenWindowInput(const HiddenWindowInput&) = delete;
  HiddenWindowInput& operator=(const HiddenWindowInput&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
        if (watched->isWidgetType()) return !static_cast<QWidget*>(watched)->window()->isVisible();
        if (watched->isWindowType()) return !static_cast<QWindow*>(watched)->isVisible();
        return false;
      default:
        return false;
    }
  }
};

class Soak : public QObject {
 public:
  explicit Soak(const RunOptions& options)
      : options_(options), random_(options.seed), failureTexts_(FailureTexts()) {
    settingsFolder_ = options.workFolder / "settings";
    std::filesystem::remove_all(options.workFolder);
    std::filesystem::create_directories(settingsFolder_);
    settingsFile_ = settingsFolder_ / "Config.ini";
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    if (QGuiApplication::clipboard()->supportsSelection()) {
      QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
              // An action on the stack waits in a loop of its own (a menu, a
              // message box, the query, a drag): the user acts inside it.
              if (depth_ > 0) Schedule(0);
            });
  }

  ~Soak() override {
    window_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(options_.workFolder, ignored);
  }

  RunFigures Run() {
    StartWindow();
    Schedule(0);
    loop_.exec();
    window_.reset();
    figures_.queries = server_.Queries();
    for (int i = 0; i < static_cast<int>(Outcome::kCount); ++i) {
      Action a;
      a.verb = Verb::kServer;
      a.outcome = static_cast<Outcome>(i);
      const std::string name = Format(a).substr(7);  // "server <name> 0"
      figures_.outcomes["query-" + name.substr(0, name.find(' '))] = server_.Met(a.outcome);
    }
    return figures_;
  }

 private:
  // --- the step ----------------------------------------------------------

  void Schedule(int ms) {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(ms, this, [this] {
      scheduled_ = false;
      Step();
    });
  }

  void Step() {
    ++depth_;
    const bool again = StepOnce();
    --depth_;
    if (again) Schedule(paused_ ? 1 : 0);
  }

  // One action, or a pause while a released query ends. False once the run
  // has ended.
  bool StepOnce() {
    if (finished_) return false;
    // Closed, by the soak or by the window's own 退出: started again once no
    // action is on the stack.
    if (window_ && !restartPending_ && !window_->Window()->isVisible()) {
      restartPending_ = true;
      ++figures_.restarts;
    }
    if (restartPending_) {
      if (depth_ > 1) {
        // Whatever still runs inside an action (a menu, a box, a drag) is
        // ended first, as the window is gone.
        paused_ = true;
        Unwind();
        return true;
      }
      Restart();
    }
    CheckSettings();
    if (!SyncQuery()) return true;

    std::optional<Action> action = NextAction();
    if (!action) {
      if (Unwind()) {
        finished_ = true;
        loop_.exit();
        return false;
      }
      paused_ = true;
      return true;
    }
    paused_ = false;
    ++actionIndex_;
    figures_.actions = actionIndex_;
    const std::string text = Format(*action);
    NoteProgress(options_.seed, actionIndex_, text);
    recent_.push_back(text);
    if (recent_.size() > 40) recent_.pop_front();
    if (options_.verbose) {
      QWidget* focus = QApplication::focusWidget();
      QWidget* target = action->verb == Verb::kMouse || action->verb == Verb::kWheel ||
                                action->verb == Verb::kDrag
                            ? Target(*action)
                            : nullptr;
      QWidget* popup = QApplication::activePopupWidget();
      QWidget* modal = QApplication::activeModalWidget();
      const QWidget* main = window_ ? window_->Window() : nullptr;
      std::fprintf(stderr, "%6ld %-44s depth %d %s%s%s%s%s focus %s%s%s\n", actionIndex_,
                   text.c_str(), depth_,
                   !main                 ? "none"
                   : !main->isVisible()  ? "hidden"
                   : main->isMinimized() ? "minimised"
                                         : "shown",
                   QueryRunning() ? " query" : "", popup ? " popup " : "",
                   popup ? popup->metaObject()->className() : "", modal ? " modal" : "",
                   focus ? focus->metaObject()->className() : "-", target ? " target " : "",
                   target ? qPrintable(QStringLiteral("%1 %2").arg(
                                target->metaObject()->className(), target->objectName()))
                          : "");
    }
    ++figures_.byVerb[VerbName(action->verb)];

    const bool inQuery = QueryRunning();
    const Snapshot before = Take();
    const auto started = std::chrono::steady_clock::now();
    const double cpuStarted = ThreadCpuSeconds();
    Execute(*action);
    const double cpuSeconds = ThreadCpuSeconds() - cpuStarted;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > figures_.slowestActionSeconds) {
      figures_.slowestActionSeconds = seconds;
      figures_.slowestAction = text;
    }
    // Nested loops run further actions inside this one; its own time is what
    // counts only when none ran.
    g_actionsEnded.fetch_add(1);
    // Closed (its status line may still tell of an abandoned query): started
    // again at the next step.
    if (!window_ || !window_->Window()->isVisible()) return true;
    Check();
    if (inQuery && IsInput(*action) && !Nested(before)) {
      ++figures_.inputDuringQuery;
      CheckInputDropped(before);
    }
    // A frozen window is a window thread that computes: its processor time
    // is bounded, not the wall's, which a loaded machine stretches.
    if (cpuSeconds > 15 && !Nested(before)) {
      Fail("one action took " + std::to_string(cpuSeconds) + " s of the window thread's time");
    }
    return true;
  }

  std::optional<Action> NextAction() {
    if (options_.replay) {
      if (replayAt_ < options_.replay->size()) return (*options_.replay)[replayAt_++];
      return std::nullopt;
    }
    if (actionIndex_ >= options_.actions || std::chrono::steady_clock::now() >= options_.deadline) {
      return std::nullopt;
    }
    return Draw(random_);
  }

  // Closes what is open, one thing per step, until nothing is and no action
  // is on the stack; true then. A drag (its own loop, which ends on a button
  // release or Escape seen anywhere in the program) is ended with Escape.
  bool Unwind() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return false;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
        dialog->reject();
      }
      return false;
    }
    if (QueryRunning() || server_.CurrentStage() != SoakServer::Stage::kNone) return false;
    if (depth_ > 1 && window_) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window_->Window(), &escape);
      return false;
    }
    return depth_ == 1;
  }

  // --- the query ---------------------------------------------------------

  bool QueryRunning() const { return window_ && window_->QueryRunning(); }

  // The status line shows that a query runs, and for which number.
  bool StatusShowsQuery() const {
    return window_ && window_->StatusText().startsWith(queryRunningText(QString()).chopped(1));
  }

  // Keeps the soak in step with the query: a query that has started is
  // entered before the next action, counts the actions of its hold, and once
  // released ends before any further action. False while the soak waits.
  bool SyncQuery() {
    const bool visible = window_ && window_->Window()->isVisible();
    if (visible && QueryRunning() && server_.CurrentStage() == SoakServer::Stage::kNone) {
      // The worker is started before the window waits for it.
      if (!server_.WaitEntered(60)) Fail("the window shows a query, but none reached the server");
      if (options_.verbose)
        std::fprintf(stderr, "       (query entered, held %d)\n", server_.HoldLeft());
    }
    switch (server_.CurrentStage()) {
      case SoakServer::Stage::kNone:
        return true;
      case SoakServer::Stage::kEntered:
        server_.CountAction();
        if (server_.CurrentStage() == SoakServer::Stage::kEntered) return true;
        [[fallthrough]];
      case SoakServer::Stage::kReleased:
        // Released: no action until the window has its outcome and the
        // worker has left (the window's loop must run for both).
        if ((visible && QueryRunning()) || server_.Inside()) {
          ++figures_.pausedSteps;
          paused_ = true;
          const auto now = std::chrono::steady_clock::now();
          if (pauseSteps_++ == 0) pausedSince_ = now;
          if (now - pausedSince_ > std::chrono::seconds(45)) {
            Fail("a query whose reply was released had not ended 45 s later");
          }
          return false;
        }
        pauseSteps_ = 0;
        server_.Forget();
        if (options_.verbose) {
          std::fprintf(stderr, "       (query ended: %s)\n",
                       window_ ? qPrintable(window_->StatusText()) : "-");
        }
        if (visible && !probe_.Reaches(window_->Window())) {
          Fail("input stays dropped after the query");
        }
        return true;
    }
    return true;
  }

  // --- the actions -------------------------------------------------------

  static bool IsInput(const Action& a) {
    return a.verb == Verb::kKey || a.verb == Verb::kType || a.verb == Verb::kMouse ||
           a.verb == Verb::kWheel || a.verb == Verb::kDrag;
  }

  // The widgets a user can point at, in an order that depends only on the
  // window's state: the main window's, then a modal box's, then a popup's.
  std::vector<QWidget*> Targets() const {
    std::vector<QWidget*> targets;
    const auto add = [&](QWidget* top) {
      if (!top || !top->isVisible() || top->isMinimized()) return;
      if (std::find(targets.begin(), targets.end(), top) != targets.end()) return;
      targets.push_back(top);
      for (QWidget* child : top->findChildren<QWidget*>()) {
        if (child->isVisible() && child->window()->isVisible() && !child->window()->isMinimized() &&
            std::find(targets.begin(), targets.end(), child) == targets.end()) {
          targets.push_back(child);
        }
      }
    };
    if (window_) add(window_->Window());
    add(QApplication::activeModalWidget());
    add(QApplication::activePopupWidget());
    return targets;
  }

  QWidget* Target(const Action& a) const {
    const std::vector<QWidget*> targets = Targets();
    if (!a.targetName.empty()) {
      for (QWidget* w : targets) {
        if (w->objectName() == QString::fromStdString(a.targetName)) return w;
      }
      return nullptr;
    }
    if (a.main && window_) {
      std::vector<QWidget*> main;
      for (QWidget* w : window_->MainControls()) {
        if (std::find(targets.begin(), targets.end(), w) != targets.end()) main.push_back(w);
      }
      if (!main.empty()) return main[static_cast<std::size_t>(a.target) * main.size() / 10'000];
    }
    if (a.focusable) {
      std::vector<QWidget*> focusable;
      for (QWidget* w : targets) {
        if (w->focusPolicy() & Qt::ClickFocus) focusable.push_back(w);
      }
      if (!focusable.empty()) {
        return focusable[static_cast<std::size_t>(a.target) * focusable.size() / 10'000];
      }
    }
    if (targets.empty()) return nullptr;
    return targets[static_cast<std::size_t>(a.target) * targets.size() / 10'000];
  }

  static QPoint At(QWidget* w, int x, int y) {
    return QPoint(static_cast<int>(static_cast<long>(x) * std::max(1, w->width()) / 10'000),
                  static_cast<int>(static_cast<long>(y) * std::max(1, w->height()) / 10'000));
  }

  // Where a key goes: the focus window, or the window on top.
  QWindow* KeyWindow() const {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->windowHandle();
    if (window_ && window_->Window()->isVisible() && !window_->Window()->isMinimized()) {
      return window_->Window()->windowHandle();
    }
    return nullptr;
  }

  void Execute(const Action& a) {
    QWidget* main = window_->Window();
    if (main->isMinimized() && (a.verb == Verb::kMouse || a.verb == Verb::kDrag) &&
        !QApplication::activePopupWidget() && !QApplication::activeModalWidget()) {
      // With nothing else shown, a click goes to the task bar: it restores
      // the window.
      main->showNormal();
      main->activateWindow();
      return;
    }
    switch (a.verb) {
      case Verb::kKey: {
        QWindow* window = KeyWindow();
        if (!window) return;
        Qt::KeyboardModifiers modifiers;
        if (a.modifiers & Action::kShift) modifiers |= Qt::ShiftModifier;
        if (a.modifiers & Action::kCtrl) modifiers |= Qt::ControlModifier;
        QTest::keyClick(window, static_cast<Qt::Key>(Keys()[a.key].qtKey), modifiers);
        return;
      }
      case Verb::kType:
        for (char c : a.typed) {
          QWindow* window = KeyWindow();
          if (!window) return;
          QTest::keyClick(window,
                          c == '.' ? Qt::Key_Period : static_cast<Qt::Key>(Qt::Key_0 + (c - '0')));
        }
        return;
      case Verb::kMouse: {
        QWidget* w = Target(a);
        if (!w) return;
        QPointer<QWidget> top(w->window());
        QWindow* window = top->windowHandle();
        if (!window) return;
        const QPoint at = w->mapTo(top, At(w, a.x, a.y));
        const Qt::MouseButton button = a.button == 0   ? Qt::LeftButton
                                       : a.button == 1 ? Qt::MiddleButton
                                                       : Qt::RightButton;
        switch (a.gesture) {
          case Gesture::kPress:
            QTest::mousePress(window, button, {}, at);
            break;
          case Gesture::kRelease:
            QTest::mouseRelease(window, button, {}, at);
            break;
          case Gesture::kClick:
            QTest::mouseClick(window, button, {}, at);
            break;
          case Gesture::kDoubleClick:
            QTest::mouseDClick(window, button, {}, at);
            break;
        }
        return;
      }
      case Verb::kWheel: {
        QWidget* w = Target(a);
        if (!w) return;
        const QPoint at = At(w, a.x, a.y);
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, a.button == 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        return;
      }
      case Verb::kDrag: {
        QWidget* w = Target(a);
        if (!w) return;
        QPointer<QWidget> top(w->window());
        QPointer<QWindow> window = top->windowHandle();
        if (!window) return;
        const QPoint from = w->mapTo(top, At(w, a.x, a.y));
        const QPoint to = w->mapTo(top, At(w, a.x2, a.y2));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4 && window; ++i) QTest::mouseMove(window, from + (to - from) * i / 4);
        if (window) QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        return;
      }
      case Verb::kClipboard:
        SetContent(a.selection ? QClipboard::Selection : QClipboard::Clipboard, a.content);
        return;
      case Verb::kServer:
        server_.SetNext(a.outcome, a.hold);
        return;
      case Verb::kWindow: {
        QWidget* window = window_->Window();
        switch (a.window) {
          case WindowOp::kMinimise:
            if (window->isVisible()) window->showMinimized();
            return;
          case WindowOp::kRestore:
            if (window->isVisible()) {
              window->showNormal();
              window->activateWindow();
            }
            return;
          case WindowOp::kClose:
            // As the window manager's close button: to the window on top, and
            // a window that a modal box blocks is not closed.
            if (QWidget* popup = QApplication::activePopupWidget()) {
              popup->close();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
              modal->close();
            } else {
              window->close();
            }
            return;
        }
        return;
      }
      case Verb::kSettings:
        SetBlocked(a.block);
        return;
    }
  }

  // --- the window's life -------------------------------------------------

  void StartWindow() {
    SoakWindow::Seams seams;
    seams.settingsFile = settingsFile_;
    seams.query = [this](std::u16string_view text, QueryCancel& cancel) {
      return server_.Query(text, cancel);
    };
    seams.openLink = [this](const QString&) { return (++links_ % 2) == 0; };
    window_ = std::make_unique<SoakWindow>(seams);
    QWidget* window = window_->Window();
    window->activateWindow();
    (void)QTest::qWaitForWindowExposed(window);
    window->installEventFilter(&probe_);
    contactLine_ = window_->StatusText();
    // The window starts with the number saved last.
    if (!blocked_) {
      const QString saved = QString::fromStdU16String(
          IniFile(settingsFile_).ReadString(kSection, kCardNumberKey, u""));
      if (window_->NumberBox()->currentText() != saved) {  // read back as Readable() says
        Fail("the new window shows «" + window_->NumberBox()->currentText().toStdString() +
             "», the settings file holds «" + saved.toStdString() + "»");
      }
    }
  }

  void Restart() {
    restartPending_ = false;
    window_.reset();
    server_.Forget();
    StartWindow();
  }

  // --- the settings file -------------------------------------------------

  std::string ReadSettings() const {
    std::ifstream in(settingsFile_, std::ios::binary);
    if (!in) return "<absent>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The settings folder is replaced by a regular file of its name (so that
  // even root cannot write there), or put back.
  void SetBlocked(bool block) {
    if (block == blocked_) return;
    const std::filesystem::path away = options_.workFolder / "settings.away";
    if (block) {
      std::filesystem::rename(settingsFolder_, away);
      std::ofstream(settingsFolder_) << "not a folder";
    } else {
      std::filesystem::remove(settingsFolder_);
      std::filesystem::rename(away, settingsFolder_);
    }
    blocked_ = block;
  }

  // --- the invariants ----------------------------------------------------

  struct Snapshot {
    QString number;
    int resultsRevision = 0, noticeRevision = 0;
    int page = 0;
    QWidget* popup = nullptr;
    QWidget* modal = nullptr;
    long actionsBefore = 0;  // the number of the action under way
  };

  Snapshot Take() const {
    Snapshot s;
    if (!window_) return s;
    s.number = window_->NumberBox()->currentText();
    s.resultsRevision = window_->Results()->document()->revision();
    s.noticeRevision = window_->Notice()->document()->revision();
    s.page = window_->Pages()->currentIndex();
    s.popup = QApplication::activePopupWidget();
    s.modal = QApplication::activeModalWidget();
    s.actionsBefore = actionIndex_;
    return s;
  }

  // Whether further actions ran inside the last one.
  bool Nested(const Snapshot& before) const { return actionIndex_ != before.actionsBefore; }

  // While a query runs, the controls it conflicts with are disabled, so
  // input to them is dropped by Qt, and 查询 stays enabled but busy, its
  // clicks and keys dropped by the window: the number and the results stay
  // as they were. The tabs, the notice page and 退出 stay live, so the page,
  // menus and boxes may change.
  void CheckInputDropped(const Snapshot& before) {
    if (!QueryRunning()) return;  // the window was closed, or the query ended
    const Snapshot after = Take();
    if (after.number != before.number) Fail("the number box changed during a query");
    if (after.resultsRevision != before.resultsRevision)
      Fail("the results box changed during a query");
    for (QWidget* control : window_->MainControls()) {
      if (control == window_->QueryButton()) {
        if (!control->isEnabled() || !control->property("busy").toBool()) {
          Fail("查询 is not enabled and busy during its query");
        }
      } else if (control->isEnabled()) {
        Fail("a control the query conflicts with is enabled");
      }
    }
  }

  // Config.ini is the old version or a whole new one that holds the box's
  // text (as far as a read answers it). Checked before every action too: the
  // query writes the file before it starts, and an action after the query may
  // change the box.
  void CheckSettings() {
    if (blocked_ || !window_) return;
    const std::string now = ReadSettings();
    if (now == settingsSeen_) return;
    const QString saved = QString::fromStdU16String(
        IniFile(settingsFile_).ReadString(kSection, kCardNumberKey, u"<none>"));
    if (saved != Readable(window_->NumberBox()->currentText())) {
      Fail("Config.ini changed to a version that holds «" + saved.toStdString() +
           "» while the box holds «" + window_->NumberBox()->currentText().toStdString() + "»");
    }
    settingsSeen_ = now;
  }

  void Check() {
    if (server_.Overlaps() != 0) Fail("two queries ran at once");

    const QString status = window_->StatusText();
    const bool allowed =
        status == contactLine_ || status == cardNotFoundText() ||
        failureTexts_.count(status) != 0 || status.startsWith(noBrowserText(QString())) ||
        (QueryRunning() && status == queryRunningText(window_->NumberBox()->currentText()));
    if (!allowed) Fail("the status line shows «" + status.toStdString() + "»");

    CheckSettings();

    for (QPlainTextEdit* box : {window_->Results(), window_->Notice()}) {
      const QTextDocument* document = box->document();
      if (document->blockCount() > ResultsBounds::kKeptLines + 100 ||
          document->characterCount() > ResultsBounds::kKeptUnits + 10'000) {
        Fail("a text box holds " + std::to_string(document->blockCount()) + " lines, " +
             std::to_string(document->characterCount()) + " units");
      }
    }
  }

 public:
  [[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "\nsoak: FAILED seed %llu after %ld actions: %s\n",
                 static_cast<unsigned long long>(options_.seed), actionIndex_, what.c_str());
    std::fprintf(stderr, "soak: the last actions:\n");
    long n = actionIndex_ - static_cast<long>(recent_.size()) + 1;
    for (const std::string& line : recent_) std::fprintf(stderr, "  %6ld %s\n", n++, line.c_str());
    if (options_.replay) {
      std::fprintf(stderr, "soak: replay with --replay %s\n", options_.replayName.c_str());
    } else {
      std::fprintf(stderr, "soak: replay with --seed %llu --actions %ld\n",
                   static_cast<unsigned long long>(options_.seed), actionIndex_);
    }
    std::fflush(stderr);
    std::_Exit(1);
  }

 private:
  const RunOptions& options_;
  Random random_;
  const std::set<QString> failureTexts_;
  HiddenWindowInput hiddenWindowInput_;
  SoakServer server_;
  std::unique_ptr<SoakWindow> window_;
  InputProbe probe_;
  QEventLoop loop_;
  std::filesystem::path settingsFolder_, settingsFile_;
  std::string settingsSeen_ = "<absent>";
  bool blocked_ = false;
  QString contactLine_;
  int depth_ = 0;
  bool scheduled_ = false;
  bool paused_ = false;
  bool finished_ = false;
  bool restartPending_ = false;
  long pauseSteps_ = 0;
  std::chrono::steady_clock::time_point pausedSince_;
  long actionIndex_ = 0;
  std::size_t replayAt_ = 0;
  long links_ = 0;
  std::deque<std::string> recent_;
  RunFigures figures_;
};

}  // namespace

void NoteProgress(std::uint64_t seed, long action, const std::string& text) {
  std::snprintf(g_progress, sizeof g_progress,
                "seed %llu at action %ld (%s); replay with --seed %llu --actions %ld\n",
                static_cast<unsigned long long>(seed), action, text.c_str(),
                static_cast<unsigned long long>(seed), action);
}

void NoteExit() {
  std::snprintf(g_progress, sizeof g_progress,
                "at the exit, after every run had passed (a leak report is a leak)\n");
}

void InstallCrashReport(double stallSeconds) {
#ifdef LANXITONG_SOAK_SANITIZER_CALLBACK
  // The sanitizer reports a fault itself, with its stack, and then calls this.
  __sanitizer_set_death_callback(WriteProgress);
  std::signal(SIGABRT, OnFatalSignal);
#else
  for (int signal : {SIGSEGV, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, OnFatalSignal);
#ifdef SIGBUS  // POSIX
  std::signal(SIGBUS, OnFatalSignal);
#endif
#endif
  std::thread([stallSeconds] {
    long last = -1;
    auto since = std::chrono::steady_clock::now();
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const long now = g_actionsEnded.load();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since >
                 std::chrono::duration<double>(stallSeconds)) {
        const char text[] = "\nsoak: HANG: no action ended for the stall limit\n";
        (void)!write(STDERR_FILENO, text, sizeof text - 1);
        std::abort();
      }
    }
  }).detach();
}

RunFigures RunSoak(const RunOptions& options) {
  Soak soak(options);
  return soak.Run();
}

}  // namespace lanxitong::soak
