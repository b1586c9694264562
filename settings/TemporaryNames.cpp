/*
 * Builds and recognises the names of short-lived files. ScratchName writes the layout and
 * IsScratchName checks it piece by piece, so a change to one must be matched in the other.
 */
#include "settings/TemporaryNames.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace lanxitong::files {

namespace {

constexpr std::size_t kRandomDigits = 16;

std::string_view Suffix(ScratchKind kind) {
  return kind == ScratchKind::kTemporary ? ".tmp" : ".probe";
}

}  // namespace

std::string ScratchName(std::string_view fileName, ScratchKind kind, int attempt) {
  auto x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The multiplier is odd, so different attempts stay different modulo 2^64 even at the same clock
  // reading.
  x ^= static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
  try {
    std::random_device random;
    // Shift binds tighter than xor: one draw lands in the high half, the other in the low.
    x ^= static_cast<std::uint64_t>(random()) << 32 ^ random();
  } catch (...) {
    // The clock and the attempt count still differ from one try to the next.
  }
  char digits[kRandomDigits + 1];
  // Zero padding keeps the width fixed, which IsScratchName relies on.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(x));
  std::string out = ".";
  out.append(fileName);
  out += '.';
  out.append(digits, kRandomDigits);
  out.append(Suffix(kind));
  return out;
}

bool IsScratchName(std::string_view entry, std::string_view fileName, ScratchKind kind) {
  const std::string_view suffix = Suffix(kind);
  const std::size_t size = 1 + fileName.size() + 1 + kRandomDigits + suffix.size();
  // Size is compared first, which keeps the later indexing in range, even for an empty entry;
  // "a.ini" with ".tmp" needs 1+5+1+16+4 = 27.
  if (entry.size() != size || entry[0] != '.' || entry.substr(1, fileName.size()) != fileName ||
      entry[1 + fileName.size()] != '.' || entry.substr(size - suffix.size()) != suffix) {
    return false;
  }
  const std::string_view digits = entry.substr(fileName.size() + 2, kRandomDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsTemporaryName(std::string_view entry, std::string_view fileName) {
  return IsScratchName(entry, fileName, ScratchKind::kTemporary);
}

}  // namespace lanxitong::files
