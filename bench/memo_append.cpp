// Appending results to the window's results box (of the real window, shown
// offscreen), for the shapes of result that the exchange can deliver.
//
//   memo_append time [shape...]        for each shape: a fresh window, one
//                                      append (appendResultLines and the repaint
//                                      that follows), the least and greatest
//                                      time of 5 runs
//   memo_append memory <shape> [n]     n appends (100 unless given) of the
//                                      shape to one window; peak resident
//                                      memory of the process, and the time of
//                                      the slowest append
//
// Set QT_QPA_PLATFORM=offscreen where there is no display.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/ResultLines.h"

using namespace lanxitong;

namespace {

// The body is at most 16 MiB; one byte gives at most one UTF-16 unit in most
// charsets, and a surrogate pair in the worst one.
constexpr qsizetype kBodyBytes = 16 * 1024 * 1024;

QString Repeated(const QString& piece, qsizetype units) {
  QString text;
  text.reserve(units);
  while (text.size() + piece.size() <= units) text += piece;
  return text;
}

struct Shape {
  const char* name;
  const char* what;
  std::function<QString()> make;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"record", "a card record as the server gives it (3 lines)",
       [] {
         return QStringLiteral("卡号：10000001\r\n卡内余额：12.34元\r\n卡有效截止日期：2030-12-31");
       }},
      {"line_1m", "one line of 1 M units", [] { return QString(1024 * 1024, u'x'); }},
      {"line_16m", "one line of 16 M units", [] { return QString(kBodyBytes, u'x'); }},
      {"line_pairs_32m", "one line of 16 M surrogate pairs (32 M units)",
       [] { return Repeated(QString::fromUtf16(u"\U00020000"), 2 * kBodyBytes); }},
      {"cjk_16m", "one line of 16 M Chinese characters",
       [] { return Repeated(QStringLiteral("澜溪通卡余额查询"), kBodyBytes); }},
      {"lines_2m", "2.1 M lines of 6 units, CR LF",
       [] { return Repeated(QStringLiteral("123456\r\n"), kBodyBytes); }},
      {"breaks_16m", "16 M line breaks (LF)", [] { return QString(kBodyBytes, u'\n'); }},
      {"long_lines", "1,600 lines of 10,001 units",
       [] { return Repeated(QString(10'001, u'x') + u'\n', kBodyBytes); }},
  };
  return shapes;
}

const Shape* FindShape(const char* name) {
  for (const Shape& shape : Shapes()) {
    if (std::strcmp(shape.name, name) == 0) return &shape;
  }
  std::fprintf(stderr, "no shape %s\n", name);
  return nullptr;
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A window as the program creates it, shown; settings in a folder of its own.
std::unique_ptr<MainWindow> StartWindow(const QTemporaryDir& dir) {
  MainWindow::Seams seams;
  const std::string ini = dir.filePath("Config.ini").toStdString();
  seams.settingsLocation = [ini] { return SettingsLocation{ini, ini}; };
  auto window = std::make_unique<MainWindow>(seams);
  window->show();
  QApplication::processEvents();
  return window;
}

// Seconds of processor time this thread has used: on a shared machine the
// wall-clock time of a step also counts the time others had the processor.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Took {
  double wall;
  double cpu;
};

// One append as the Query command does it, with the repaint the user waits for.
Took Append(MainWindow& window, const QString& text) {
  QElapsedTimer timer;
  const double cpuStart = ThreadSeconds();
  timer.start();
  appendResultLines(window.resultsView(), text);
  window.resultsView()->viewport()->repaint();
  QApplication::processEvents();
  return {double(timer.nsecsElapsed()) / 1e9, ThreadSeconds() - cpuStart};
}

int Time(const std::vector<const Shape*>& shapes) {
  QTemporaryDir dir;
  std::printf("%-16s %10s %9s %9s %9s %9s  %s\n", "shape", "units", "wall min", "wall max",
              "cpu min", "cpu max", "what");
  for (const Shape* shape : shapes) {
    const QString text = shape->make();
    Took least{1e9, 1e9}, most{0, 0};
    for (int run = 0; run < 5; ++run) {
      const std::unique_ptr<MainWindow> window = StartWindow(dir);
      const Took took = Append(*window, text);
      least = {std::min(least.wall, took.wall), std::min(least.cpu, took.cpu)};
      most = {std::max(most.wall, took.wall), std::max(most.cpu, took.cpu)};
    }
    std::printf("%-16s %10lld %9.4f %9.4f %9.4f %9.4f  %s\n", shape->name,
                static_cast<long long>(text.size()), least.wall, most.wall, least.cpu, most.cpu,
                shape->what);
    std::fflush(stdout);
  }
  return 0;
}

int Memory(const Shape& shape, int appends) {
  QTemporaryDir dir;
  const std::unique_ptr<MainWindow> window = StartWindow(dir);
  const long before = PeakResidentKiB();
  const QString text = shape.make();
  Took slowest{0, 0}, total{0, 0};
  for (int i = 0; i < appends; ++i) {
    const Took took = Append(*window, text);
    slowest = {std::max(slowest.wall, took.wall), std::max(slowest.cpu, took.cpu)};
    total = {total.wall + took.wall, total.cpu + took.cpu};
  }
  const QTextDocument* document = window->resultsView()->document();
  std::printf(
      "%s: %d appends of %lld units: peak RSS %.1f MiB (window alone %.1f MiB); box holds %d "
      "lines, %d units; slowest append %.4f s wall, %.4f s cpu; all %.2f s wall, %.2f s cpu\n",
      shape.name, appends, static_cast<long long>(text.size()), PeakResidentKiB() / 1024.0,
      before / 1024.0, document->blockCount(), document->characterCount(), slowest.wall,
      slowest.cpu, total.wall, total.cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int programNameOnly = 1;
  QApplication application(programNameOnly, argv);
  const char* mode = argc > 1 ? argv[1] : "time";
  if (std::strcmp(mode, "time") == 0) {
    std::vector<const Shape*> shapes;
    for (int i = 2; i < argc; ++i) {
      if (const Shape* shape = FindShape(argv[i]))
        shapes.push_back(shape);
      else
        return 2;
    }
    if (shapes.empty()) {
      for (const Shape& shape : Shapes()) shapes.push_back(&shape);
    }
    return Time(shapes);
  }
  if (std::strcmp(mode, "memory") == 0 && argc > 2) {
    const Shape* shape = FindShape(argv[2]);
    if (!shape) return 2;
    return Memory(*shape, argc > 3 ? std::atoi(argv[3]) : 100);
  }
  std::fprintf(stderr, "usage: memo_append time [shape...] | memo_append memory <shape> [n]\n");
  return 2;
}
