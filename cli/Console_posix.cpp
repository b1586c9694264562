// The terminal command's streams on POSIX systems: bytes as they are.
#include <cstdio>

#include "cli/Console.h"

namespace lanxitong::console {

namespace {

bool Write(std::FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

bool WriteOut(std::string_view bytes) { return Write(stdout, bytes); }
bool WriteErr(std::string_view bytes) { return Write(stderr, bytes); }

}  // namespace lanxitong::console
