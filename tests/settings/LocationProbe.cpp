// settings_location_probe: decides the settings location as the window does
// and prints it, for tests that copy it into folders of their making and run
// it as another user. With --write VALUE it also writes the card number there.
// With --installed-bin DIR it takes DIR for the folder it was built to be
// installed to (the window has it compiled in), so that a copy in a test's
// folder can play the installed program.
//
//   settings_location_probe [--installed-bin DIR] [--write VALUE]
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
  const char* write = nullptr;
  const char* installedBin = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--write") == 0) {
      write = argv[i + 1];
    } else if (std::strcmp(argv[i], "--installed-bin") == 0) {
      installedBin = argv[i + 1];
    } else {
      std::printf("failed=unknown option %s\n", argv[i]);
      return 2;
    }
  }
  try {
    const SettingsLocation location =
        installedBin ? DecideSettingsLocation(installedBin) : DecideSettingsLocation();
    std::printf("read=%s\nwrite=%s\n", location.readPath.string().c_str(),
                location.writePath.string().c_str());
    const std::u16string start =
        IniFile(location.readPath).ReadString(u"软件参数", u"卡号", u"<none>");
    std::printf("start=%s\n", ToUtf8(start).c_str());
    if (write) {
      try {
        const std::string value = write;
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
