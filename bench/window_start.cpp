// window_start: how long a fresh process of the window program takes until its
// window is on the screen, mapped and painted, against the floor of a bare Qt
// window of the same size with a Chinese label (window_start_floor); and the
// resident memory of each once its window is painted.
//
//   window_start [--runs N] PROGRAM FLOOR
//
// Needs an X server with a window manager in DISPLAY (bench/window_start.sh
// starts Xvfb and openbox). The two programs are started alternately, N times
// each (10 unless given), one process at a time. For each start the screen is
// read over and over (a cheap request on a local X server); the window counts
// as painted at the first reading that already shows the screen as it looks
// once nothing changes any more for a while, so the time covers the process's
// start, the window's creation, its mapping, the window manager's frame and
// every paint. The process is then ended (SIGTERM) and the screen awaited
// empty again. Prints each run, then the medians and the least times with
// their ratios, and the median resident memory (VmRSS of the settled process).
// What is read is the middle of the screen (520x420, where both windows are
// centred), every 2 ms.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the screen must stay unchanged for the window to count as settled.
constexpr auto kSettled = 1500ms;
constexpr auto kGiveUp = 30s;

class Screen {
 public:
  Screen() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
      std::fprintf(stderr, "window_start: no X display (DISPLAY=%s)\n",
                   std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
      std::exit(2);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    // The middle of the screen, where both programs centre their windows:
    // room for a 420x305 window with a window manager's frame around it.
    width_ = std::min<std::uint16_t>(screen->width_in_pixels, 520);
    height_ = std::min<std::uint16_t>(screen->height_in_pixels, 420);
    x_ = static_cast<std::int16_t>((screen->width_in_pixels - width_) / 2);
    y_ = static_cast<std::int16_t>((screen->height_in_pixels - height_) / 2);
  }
  ~Screen() { xcb_disconnect(connection_); }

  // A fingerprint of the pixels of the middle of the screen.
  std::size_t Read() {
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x_, y_, width_, height_, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    if (!reply) {
      std::fprintf(stderr, "window_start: cannot read the screen\n");
      std::exit(2);
    }
    const auto* data = reinterpret_cast<const char*>(xcb_get_image_data(reply));
    const std::size_t hash = std::hash<std::string_view>{}(
        std::string_view(data, static_cast<std::size_t>(xcb_get_image_data_length(reply))));
    std::free(reply);
    return hash;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::int16_t x_;
  std::int16_t y_;
  std::uint16_t width_;
  std::uint16_t height_;
};

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

struct Run {
  double ms;
  long rssKiB;
};

// Waits until the screen has shown the same picture for kSettled; answers
// that picture, or nullopt after kGiveUp. Every reading goes to `seen`.
std::optional<std::size_t> AwaitSettled(
    Screen& screen, std::vector<std::pair<Clock::time_point, std::size_t>>& seen,
    const std::function<bool(std::size_t)>& acceptable) {
  const Clock::time_point start = Clock::now();
  std::size_t last = 0;
  Clock::time_point lastChange = start;
  bool any = false;
  while (Clock::now() - start < kGiveUp) {
    const Clock::time_point at = Clock::now();
    const std::size_t now = screen.Read();
    seen.emplace_back(at, now);
    if (!any || now != last) {
      last = now;
      lastChange = at;
      any = true;
    } else if (at - lastChange >= kSettled && acceptable(now)) {
      return now;
    }
    // Reading costs the processor too; the measured program needs it more.
    std::this_thread::sleep_for(2ms);
  }
  return std::nullopt;
}

std::optional<Run> Measure(Screen& screen, std::size_t empty, const std::string& program) {
  std::vector<std::pair<Clock::time_point, std::size_t>> seen;
  seen.reserve(100'000);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "window_start: cannot start %s\n", program.c_str());
    return std::nullopt;
  }
  const std::optional<std::size_t> painted =
      AwaitSettled(screen, seen, [empty](std::size_t picture) { return picture != empty; });
  std::optional<Run> run;
  if (painted) {
    const auto first = std::find_if(
        seen.begin(), seen.end(), [&](const auto& reading) { return reading.second == *painted; });
    run = Run{std::chrono::duration<double, std::milli>(first->first - start).count(),
              ResidentKiB(pid)};
  } else {
    std::fprintf(stderr, "window_start: %s showed no settled window\n", program.c_str());
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The screen empty again before the next start.
  const Clock::time_point gone = Clock::now();
  while (screen.Read() != empty && Clock::now() - gone < kGiveUp) std::this_thread::sleep_for(5ms);
  return run;
}

double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      programs.emplace_back(argv[i]);
    }
  }
  if (programs.size() != 2 || runs < 1) {
    std::fprintf(stderr, "usage: window_start [--runs N] PROGRAM FLOOR\n");
    return 2;
  }

  Screen screen;
  std::vector<std::pair<Clock::time_point, std::size_t>> ignored;
  const std::optional<std::size_t> empty =
      AwaitSettled(screen, ignored, [](std::size_t) { return true; });
  if (!empty) return 2;

  const char* names[] = {"window", "floor"};
  std::vector<double> ms[2];
  std::vector<double> rss[2];
  for (int i = 0; i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      // Alternated, and the order swapped every run, so that neither program
      // gains from always coming after the other.
      const int program = (i % 2 == 0) ? which : 1 - which;
      const std::optional<Run> run = Measure(screen, *empty, programs[program]);
      if (!run) return 1;
      ms[program].push_back(run->ms);
      rss[program].push_back(static_cast<double>(run->rssKiB) / 1024.0);
      std::printf("run %2d %-6s %8.1f ms %6.1f MiB\n", i + 1, names[program], run->ms,
                  static_cast<double>(run->rssKiB) / 1024.0);
      std::fflush(stdout);
    }
  }
  const double window = Median(ms[0]);
  const double floor = Median(ms[1]);
  std::printf("median: window %.1f ms, floor %.1f ms, ratio %.2f\n", window, floor, window / floor);
  // On a shared machine the least time is the one least disturbed by others.
  std::printf("least:  window %.1f ms, floor %.1f ms, ratio %.2f\n", Least(ms[0]), Least(ms[1]),
              Least(ms[0]) / Least(ms[1]));
  std::printf("resident memory (median): window %.1f MiB, floor %.1f MiB\n", Median(rss[0]),
              Median(rss[1]));
  return 0;
}
