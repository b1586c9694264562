// Fuzz target for the settings file: the input is the file as found on disk.
// Reading must never fail; writing the key must succeed (a damaged UTF-16
// file of odd length excepted), read back as written, change nothing outside
// one line's value or the lines it adds, and give the same bytes when done
// twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/IniText.h"

namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kSection = u"软件参数";
constexpr std::u16string_view kKey = u"卡号";

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

fs::path MakeFolder() {
  // A memory file system where there is one: each write flushes to the
  // disk, which would make a real disk the bottleneck of the run.
  std::error_code error;
  const fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path path;
  std::random_device random;
  do {
    path = base / ("lanxitong-fuzz-ini-" + std::to_string(random()));
  } while (!fs::create_directory(path));
  // The user's own and nobody else's, whatever the umask, as the settings
  // file's folder must be.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

const fs::path& Folder() {
  static const fs::path folder = MakeFolder();
  // Registered after the path is made, so it runs before the path is gone.
  static const bool removeAtExit = std::atexit([] {
                                     std::error_code error;
                                     fs::remove_all(Folder(), error);
                                   }) == 0;
  (void)removeAtExit;
  return folder;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsUtf16(lanxitong::ini::Encoding e) {
  return e == lanxitong::ini::Encoding::kUtf16Le || e == lanxitong::ini::Encoding::kUtf16Be;
}

// Outside one region that holds no line break, `after` keeps every byte of
// `before`: the region is the old value (or empty where lines were added).
void CheckRestKept(const std::string& before, const std::string& after, bool utf16) {
  const std::size_t limit = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < limit - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  std::size_t from = prefix, to = before.size() - suffix;
  if (utf16) {  // whole code units; the byte order mark is two bytes
    from -= from % 2;
    to += to % 2;
  }
  for (std::size_t i = from; i < to; i += utf16 ? 2 : 1) {
    unsigned unit = static_cast<unsigned char>(before[i]);
    if (utf16) {
      const unsigned next = static_cast<unsigned char>(before[i + 1]);
      unit = before[0] == '\xFF' ? unit | next << 8 : unit << 8 | next;
    }
    Check(unit != '\r' && unit != '\n');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lanxitong::SettingsWriteError;
  using lanxitong::IniFile;
  const std::string before =
      size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  const fs::path path = Folder() / "Config.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(before.data(), static_cast<std::streamsize>(before.size()));
  }
  IniFile ini(path);
  const std::u16string found = ini.ReadString(kSection, kKey, u"\x01");
  Check(found.size() <= IniFile::MaxValueLength);

  // The value to write, picked by the input so that every kind is tried.
  static const std::u16string kValues[] = {u"6217000012345678", u"", u" 12 34.5 ", u"你好",
                                           std::u16string(2047, u'9')};
  const std::u16string& value = kValues[size % std::size(kValues)];

  const lanxitong::ini::Encoding encoding = lanxitong::ini::DetectEncoding(before);
  const bool damaged = IsUtf16(encoding) && size % 2 != 0;
  try {
    ini.WriteString(kSection, kKey, value);
  } catch (const SettingsWriteError&) {
    Check(damaged);
    Check(ReadBytes(path) == before);
    return 0;
  }
  Check(!damaged);
  const std::string after = ReadBytes(path);
  Check(lanxitong::ini::DetectEncoding(after) == encoding);
  Check(ini.ReadString(kSection, kKey, u"\x01") == value);
  CheckRestKept(before, after, IsUtf16(encoding));

  ini.WriteString(kSection, kKey, value);
  Check(ReadBytes(path) == after);
  // No temporary file is left beside it.
  Check(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()) == 1);
  return 0;
}
