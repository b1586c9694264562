// Files and folders for the settings tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "settings/FileAccess.h"

namespace lanxitong::test {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all it holds when the test ends.
class TempFolder {
 public:
  TempFolder() {
    std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
      path_ = fs::temp_directory_path() / ("lanxitong-settings-" + std::to_string(random()));
      if (fs::create_directory(path_)) break;
    }
    // The user's own and nobody else's, whatever the umask: the settings
    // file's folder must be.
    fs::permissions(path_, fs::perms::owner_all);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code error;
    // A test may have taken the write permission away; give it back first.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
      }
    }
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Makes `bytes` the file's content through the whole replacement, whatever
// the file held.
inline bool ReplaceWhole(const fs::path& path, std::string_view bytes,
                         const files::WriteStepHook& hook = {}) {
  return files::UpdateFileWhole(
      path, std::size_t{1} << 40, [&](const files::FileContent&) { return std::string(bytes); },
      hook);
}

// The names in a folder: shows a temporary file left behind.
inline std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// All the bytes of a string literal, NULs included.
template <std::size_t N>
std::string Raw(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// UTF-16 files with their byte order mark, as another program wrote them.
inline std::string Utf16(std::u16string_view text, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += littleEndian ? lo : hi;
    out += littleEndian ? hi : lo;
  }
  return out;
}
inline std::string Le(std::u16string_view text) { return Utf16(text, true); }
inline std::string Be(std::u16string_view text) { return Utf16(text, false); }

inline std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The one section and key the program uses, in GBK, as a Windows program on
// a Chinese system writes them: 软件参数, 卡号, 其他, 你好.
inline constexpr char kGbkSection[] = "\xC8\xED\xBC\xFE\xB2\xCE\xCA\xFD";
inline constexpr char kGbkKey[] = "\xBF\xA8\xBA\xC5";
inline constexpr char kGbkOther[] = "\xC6\xE4\xCB\xFB";
inline constexpr char kGbkHello[] = "\xC4\xE3\xBA\xC3";

// A run of n digits "0123456789012...", as bytes and as text: long values
// whose every position is visible.
inline std::string Digits(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + i % 10);
  return out;
}

inline std::u16string Digits16(std::size_t n) {
  const std::string d = Digits(n);
  return std::u16string(d.begin(), d.end());
}

// Prints a u16string readably in failure messages.
inline std::string Show(std::u16string_view text) {
  std::string out = Utf8(text);
  if (out.size() > 200)
    out = out.substr(0, 200) + "... (" + std::to_string(text.size()) + " units)";
  return out;
}

}  // namespace lanxitong::test
