// lanxitong-query's entry on Windows: the command line as the system keeps
// it, UTF-16 (wmain), turned into UTF-8 for the command. A lone surrogate,
// which no UTF-8 can hold, is passed on in the 3-byte form that the
// command's check refuses as not UTF-8, so it is a usage error there as on
// Linux. Standard input is read as bytes, as on Linux. Build with -municode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/QueryCommand.h"
#include "process/LibrarySearch.h"

namespace {

std::string ArgumentAsUtf8(const wchar_t* argument) {
  std::string out;
  for (const wchar_t* p = argument; *p; ++p) {
    char32_t c = static_cast<char16_t>(*p);
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Before anything else: no library by name from the current folder or PATH.
  lanxitong::RestrictLibrarySearch();
  // Standard input in binary mode: in the C runtime's text mode a Ctrl+Z
  // byte (0x1A) would end the input silently and the cards after it would
  // never be asked for. CR LF needs no translation: a number is its line up
  // to the first CR or LF (cli/InputNumbers.h). A console still ends its
  // input at a Ctrl+Z typed at the start of a line: its ReadFile reports
  // that as the end, whatever the C runtime's mode.
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(ArgumentAsUtf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return lanxitong::RunQueryCommand(argc, pointers.data());
}
