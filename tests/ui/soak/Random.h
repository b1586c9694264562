// The soak's source of randomness: the same seed gives the same numbers on
// every platform and standard library (the standard distributions do not).
#pragma once

#include <cstdint>

namespace lanxitong::soak {

// SplitMix64 seeding a xoshiro256** generator.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // A number in [0, bound), bound > 0 (the small bias is of no concern here).
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>((Next() >> 32) * bound >> 32);
  }

  // One of `weights.size()` choices, each as likely as its weight.
  template <class Weights>
  std::size_t Pick(const Weights& weights) {
    std::uint32_t total = 0;
    for (auto w : weights) total += w;
    std::uint32_t r = Below(total);
    std::size_t i = 0;
    for (auto w : weights) {
      if (r < w) return i;
      r -= w;
      ++i;
    }
    return i - 1;
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

}  // namespace lanxitong::soak
