// settings_location_probe: decides the settings location as the window does
// and prints it, for tests that copy it into folders of their making and run
// it as another user. With --write VALUE it also writes the card number there.
//
// Prints one "name=value" line each: read, write, start (the card number read
// at start, "<none>" when there is none) and, with --write, written or error.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "text/Utf8.h"

int main(int argc, char** argv) {
  using namespace lanxitong;
  try {
    const SettingsLocation location = DecideSettingsLocation();
    std::printf("read=%s\nwrite=%s\n", location.readPath.string().c_str(),
                location.writePath.string().c_str());
    const std::u16string start =
        IniFile(location.readPath).ReadString(u"软件参数", u"卡号", u"<none>");
    std::printf("start=%s\n", ToUtf8(start).c_str());
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
      try {
        const std::string value = argv[2];
        IniFile(PrepareSettingsWrite(location))
            .WriteString(u"软件参数", u"卡号", std::u16string(value.begin(), value.end()));
        std::printf("written\n");
      } catch (const SettingsWriteError& e) {
        std::printf("error=%s\n", e.what());
      }
    }
  } catch (const std::exception& e) {
    std::printf("failed=%s\n", e.what());
    return 1;
  }
  return 0;
}
