// Turning a fuzzer's bytes into the arguments of the text operations.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lanxitong::fuzz {

// Stops the run at a broken invariant, in every build (a replay build has no
// assert to rely on).
inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads a fuzzer's bytes from the front: small numbers for the parameters,
// the rest for the text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ == size_; }
  std::size_t Left() const { return size_ - pos_; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  // A position or count near the text's length (-2 .. length+2), and now and
  // then one of the extremes, which every bound must survive.
  long long Position(std::size_t length) {
    const std::uint8_t b = Byte();
    switch (b) {
      case 0xFF:
        return LLONG_MAX;
      case 0xFE:
        return LLONG_MIN;
      case 0xFD:
        return LLONG_MAX - 1;
      case 0xFC:
        return -static_cast<long long>(length) - 1;
      default:
        return static_cast<long long>((b | std::size_t{Byte()} << 8) % (length + 5)) - 2;
    }
  }

  // The rest as UTF-16: a byte below 0xE0 stands for one of `pieces` (chosen
  // to make what the code under test turns on common), a higher byte takes the
  // next two bytes as any code unit (surrogates and U+0000 included).
  template <std::size_t N>
  std::u16string Text(const std::u16string_view (&pieces)[N]) {
    std::u16string text;
    while (pos_ < size_) {
      const std::uint8_t b = data_[pos_++];
      if (b < 0xE0) {
        text += pieces[b % N];
      } else {
        const std::uint8_t lo = Byte();
        text += static_cast<char16_t>(lo | Byte() << 8);
      }
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace lanxitong::fuzz
