// One WriteString, for tests that must write as another user: the test runs
// this program through setpriv with that user's IDs.
//
//   settings_write_helper PATH VALUE   write VALUE (ASCII) as 卡号 in 软件参数
//   settings_write_helper --read PATH  print the value read, default "默认"
//
// Exit status: 0 written (or read), 1 SettingsWriteError (its message on
// standard error), 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/IniFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH VALUE | --read PATH\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "--read") == 0) {
    const std::u16string value =
        lanxitong::IniFile(argv[2]).ReadString(u"软件参数", u"卡号", u"默认");
    // ASCII as it is, anything else as "?": enough to tell a value from the default.
    std::string shown;
    for (char16_t c : value) shown += c < 0x80 ? static_cast<char>(c) : '?';
    std::printf("%s\n", shown.c_str());
    return 0;
  }
  const std::string ascii = argv[2];
  try {
    lanxitong::IniFile(argv[1]).WriteString(u"软件参数", u"卡号",
                                             std::u16string(ascii.begin(), ascii.end()));
  } catch (const lanxitong::SettingsWriteError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
