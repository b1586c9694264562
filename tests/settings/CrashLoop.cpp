// Crash loop: a writer process doing real IniFile writes is killed with
// SIGKILL at random moments, over and over. After every kill the settings
// file must be the old version or the new one, byte for byte. The temporary
// file has no name until it is complete, so a kill can leave one only between
// its naming and the rename, and then it holds the whole new version.
//
//   test_settings_crashloop [--kills N] [--writes N] [--folder DIR] [--seed S]
//
// Runs until both N kills and N completed writes are reached (default 1000
// each), in a new folder inside DIR (default: the system's temporary folder).
// A SIGKILL leaves the kernel's view of the files as it was, whatever the file
// system: a tmpfs such as /dev/shm tests the same, without the cost of the
// flushes to a disk. Prints the figures; exit status 0 when every check held.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "settings/IniFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the writer shares with the loop: the version it is writing and the
// last one it finished. The file after a kill is one of the two.
struct Progress {
  std::atomic<std::uint64_t> started;
  std::atomic<std::uint64_t> completed;
  std::atomic<std::int64_t> lastWriteNanoseconds;  // how long the last completed write took
  std::atomic<std::int64_t> forkedAt;              // steady clock, just before the fork
  std::atomic<std::int64_t> startupNanoseconds;    // from the fork to the first write
};

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// A file of some size, so that a kill often lands inside a write: another
// section of 16 KiB, then the card number.
const std::string kPadding = "[其他]\r\nx=" + std::string(16 * 1024, 'p') + "\r\n";

// The value of version k: its number, then digits of a length that changes
// with k, so that versions differ in size and a mix of two shows.
std::string Value(std::uint64_t k) {
  std::string value = std::to_string(k) + ".";
  for (std::uint64_t i = 0; i < k * 7919 % 3001; ++i) value += static_cast<char>('0' + i % 10);
  return value;
}

std::string Version(std::uint64_t k) {
  return kPadding + "[软件参数]\r\n卡号=" + Value(k) + "\r\n";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".Config.ini.", 0) == 0) found.push_back(name);
  }
  return found;
}

[[noreturn]] void Writer(const fs::path& file, Progress* progress, std::uint64_t from) {
  progress->startupNanoseconds = Now() - progress->forkedAt;
  lanxitong::IniFile ini(file);
  for (std::uint64_t k = from;; ++k) {
    progress->started = k;
    const std::string value = Value(k);
    const auto begin = Clock::now();
    try {
      ini.WriteString(u"软件参数", u"卡号", std::u16string(value.begin(), value.end()));
    } catch (const lanxitong::SettingsWriteError& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
      _exit(3);
    }
    progress->lastWriteNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
    progress->completed = k;
  }
}

std::uint64_t Number(const char* text) { return std::strtoull(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t wantKills = 1000, wantWrites = 1000, seed = std::random_device{}();
  fs::path parent = fs::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--kills") == 0) {
      wantKills = Number(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--writes") == 0) {
      wantWrites = Number(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--folder") == 0) {
      parent = argv[i + 1];
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = Number(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: %s [--kills N] [--writes N] [--folder DIR] [--seed S]\n",
                   argv[0]);
      return 2;
    }
  }
  std::mt19937_64 random(seed);

  std::string folderName = (parent / "lanxitong-crashloop-XXXXXX").string();
  if (!::mkdtemp(folderName.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path folder = folderName, file = folder / "Config.ini";
  auto* progress = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (progress == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  new (progress) Progress{};

  // Version 0, and the time one write takes here: kills are spread over three
  // writes' time, so they land before, inside and between writes.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << Version(0);
  auto writeTime = Clock::duration::max();
  for (int i = 0; i < 20; ++i) {
    const auto timing = Clock::now();
    lanxitong::IniFile(file).WriteString(u"软件参数", u"卡号", u"0.");
    writeTime = std::min(writeTime, Clock::now() - timing);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << Version(0);
  // Writes slow down when the disk is busy, and a new process takes a while to
  // start (long under AddressSanitizer): the window follows what the writers
  // themselves took, the start and three writes.
  double typicalNanoseconds =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(writeTime).count());
  double startupNanoseconds = 0;
  for (int i = 0; i < 5; ++i) {
    progress->forkedAt = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      progress->startupNanoseconds = Now() - progress->forkedAt;
      _exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
      std::perror("fork");
      return 2;
    }
    startupNanoseconds =
        std::max(startupNanoseconds, static_cast<double>(progress->startupNanoseconds));
  }
  const std::uint64_t maxKills = 20 * std::max(wantKills, wantWrites);

  std::uint64_t kills = 0, writes = 0, killedInsideWrite = 0, torn = 0, oldKept = 0, newMade = 0;
  std::uint64_t leftovers = 0, tornLeftovers = 0;
  std::uint64_t current = 0;  // the version the file holds
  const auto start = Clock::now();
  while ((kills < wantKills || writes < wantWrites) && kills < maxKills) {
    progress->started = current;
    progress->completed = current;
    progress->forkedAt = Now();
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("fork");
      return 2;
    }
    if (pid == 0) Writer(file, progress, current + 1);
    const auto window =
        static_cast<std::int64_t>((startupNanoseconds + 3 * typicalNanoseconds) / 1000);
    const auto delay = std::uniform_int_distribution<std::int64_t>(0, window)(random);
    const struct timespec pause = {static_cast<time_t>(delay / 1000000),
                                   static_cast<long>(delay % 1000000 * 1000)};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      std::fprintf(stderr, "the writer ended by itself (status %d)\n", status);
      return 1;
    }
    ++kills;
    const std::uint64_t started = progress->started, completed = progress->completed;
    writes += completed - current;
    if (started > current) {
      startupNanoseconds =
          0.8 * startupNanoseconds + 0.2 * static_cast<double>(progress->startupNanoseconds);
    }
    if (completed > current) {
      typicalNanoseconds =
          0.8 * typicalNanoseconds + 0.2 * static_cast<double>(progress->lastWriteNanoseconds);
    }

    if (started != completed) ++killedInsideWrite;
    // A leftover is a whole new version, never a part; it is counted and
    // removed here.
    for (const std::string& name : Temporaries(folder)) {
      ++leftovers;
      if (ReadAll(folder / name) != Version(started)) ++tornLeftovers;
      fs::remove(folder / name);
    }
    const std::string bytes = ReadAll(file);
    if (bytes == Version(completed)) {
      current = completed;
      ++oldKept;
    } else if (started != completed && bytes == Version(started)) {
      current = started;  // renamed, killed before it could count the write
      ++newMade;
    } else {
      ++torn;
      std::fprintf(stderr, "kill %llu: the file is neither version %llu nor %llu (%zu bytes)\n",
                   static_cast<unsigned long long>(kills),
                   static_cast<unsigned long long>(completed),
                   static_cast<unsigned long long>(started), bytes.size());
      std::ofstream(file, std::ios::binary | std::ios::trunc) << Version(completed);
      current = completed;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf(
      "crash loop (seed %llu): %llu kills, %llu writes completed, %llu kills inside a write, "
      "file afterwards: %llu old version, %llu new version, %llu torn; "
      "%llu temporary files left (%llu not a whole version); one write %.2f ms "
      "at first, %.2f ms at the end, start of a writer %.2f ms, "
      "%.1f s in all\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(kills),
      static_cast<unsigned long long>(writes), static_cast<unsigned long long>(killedInsideWrite),
      static_cast<unsigned long long>(oldKept), static_cast<unsigned long long>(newMade),
      static_cast<unsigned long long>(torn), static_cast<unsigned long long>(leftovers),
      static_cast<unsigned long long>(tornLeftovers),
      std::chrono::duration<double, std::milli>(writeTime).count(), typicalNanoseconds / 1e6,
      startupNanoseconds / 1e6, seconds);

  std::error_code error;
  fs::remove_all(folder, error);
  const bool ok = torn == 0 && tornLeftovers == 0 && killedInsideWrite > 0 && kills >= wantKills &&
                  writes >= wantWrites;
  if (!ok) std::fprintf(stderr, "\nFAILED\n");
  return ok ? 0 : 1;
}
