// Exact search for one or a few needles in a UTF-16 text, a block of
// positions at a time.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "query/extract/TextOpsDetail.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LANXITONG_SEARCH_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lanxitong::detail {

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

template <std::size_t N>
struct NeedleSet {
  std::array<std::u16string_view, N> needles;
  std::size_t shortest = npos;
  std::size_t longest = 0;
};

// The first needle of the set that occurs at k, or N. A block search calls it
// only where some needle's first and last code units are in place, so the
// work is linear in the text for needles of fixed length.
template <std::size_t N>
inline std::size_t NeedleAt(const char16_t* t, std::size_t n, const NeedleSet<N>& set,
                            std::size_t k) {
  for (std::size_t j = 0; j < N; ++j) {
    const char16_t* s = set.needles[j].data();
    const std::size_t m = set.needles[j].size();
    if (k + m <= n && t[k] == s[0] && t[k + m - 1] == s[m - 1] &&
        (m <= 2 ||
         (t[k + 1] == s[1] && std::memcmp(t + k + 2, s + 2, (m - 2) * sizeof(char16_t)) == 0))) {
      return j;
    }
  }
  return N;
}

#if defined(LANXITONG_SEARCH_AVX2)
__attribute__((target("avx2"))) inline __m256i Load16Units(const char16_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Thirty-two positions at a time: a position is a candidate when, for some
// needle, the code unit there equals the needle's first and the code unit
// m - 1 further on equals its last. Candidates are rare in most texts, so the
// blocks are tested together and only a block with a candidate is looked at
// closely.
template <std::size_t N>
__attribute__((target("avx2"))) SearchHit BlocksAvx2(const char16_t* t, std::size_t n,
                                                     const NeedleSet<N>& set, std::size_t& i) {
  __m256i first[N];
  __m256i last[N];
  for (std::size_t j = 0; j < N; ++j) {
    first[j] = _mm256_set1_epi16(static_cast<short>(set.needles[j].front()));
    last[j] = _mm256_set1_epi16(static_cast<short>(set.needles[j].back()));
  }
  const std::size_t end = n - set.longest;  // every needle fits at positions up to here
  while (i <= end && end - i >= 31) {
    const __m256i here0 = Load16Units(t + i);
    const __m256i here1 = Load16Units(t + i + 16);
    __m256i hits0 = _mm256_setzero_si256();
    __m256i hits1 = _mm256_setzero_si256();
    for (std::size_t j = 0; j < N; ++j) {
      const std::size_t lastOffset = set.needles[j].size() - 1;
      hits0 = _mm256_or_si256(
          hits0, _mm256_and_si256(_mm256_cmpeq_epi16(here0, first[j]),
                                  _mm256_cmpeq_epi16(Load16Units(t + i + lastOffset), last[j])));
      hits1 = _mm256_or_si256(
          hits1,
          _mm256_and_si256(_mm256_cmpeq_epi16(here1, first[j]),
                           _mm256_cmpeq_epi16(Load16Units(t + i + 16 + lastOffset), last[j])));
    }
    const __m256i hits = _mm256_or_si256(hits0, hits1);
    if (!_mm256_testz_si256(hits, hits)) {
      // Two mask bits per position.
      std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits0)) |
                           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits1))}
                               << 32;
      while (mask != 0) {
        const int bit = std::countr_zero(mask);
        const std::size_t k = i + static_cast<std::size_t>(bit) / 2;
        const std::size_t j = NeedleAt(t, n, set, k);
        if (j < N) return {k, j};
        mask &= ~(std::uint64_t{3} << bit);
      }
    }
    i += 32;
  }
  return {npos, 0};
}
#endif

template <std::size_t N>
SearchHit SearchSet(std::u16string_view text, const NeedleSet<N>& set, std::size_t from) {
  const char16_t* const t = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
  if (set.shortest == 0 || set.shortest > n || i > n - set.shortest) return {npos, 0};
  if (set.longest <= n) {
#if defined(LANXITONG_SEARCH_AVX2)
    if (__builtin_cpu_supports("avx2")) {
      const SearchHit hit = BlocksAvx2(t, n, set, i);
      if (hit.index != npos) return hit;
    }
#endif
#if defined(__SSE2__)
    // The same, eight positions at a time.
    __m128i first[N];
    __m128i last[N];
    for (std::size_t j = 0; j < N; ++j) {
      first[j] = _mm_set1_epi16(static_cast<short>(set.needles[j].front()));
      last[j] = _mm_set1_epi16(static_cast<short>(set.needles[j].back()));
    }
    const std::size_t end = n - set.longest;
    while (i <= end && end - i >= 7) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      unsigned mask = 0;
      for (std::size_t j = 0; j < N; ++j) {
        const __m128i there =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + set.needles[j].size() - 1));
        mask |= static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(here, first[j]), _mm_cmpeq_epi16(there, last[j]))));
      }
      while (mask != 0) {
        const int bit = std::countr_zero(mask);
        const std::size_t k = i + static_cast<std::size_t>(bit) / 2;
        const std::size_t j = NeedleAt(t, n, set, k);
        if (j < N) return {k, j};
        mask &= ~(3u << bit);
      }
      i += 8;
    }
#endif
  }
  for (; i + set.shortest <= n; ++i) {
    const std::size_t j = NeedleAt(t, n, set, i);
    if (j < N) return {i, j};
  }
  return {npos, 0};
}

template <std::size_t N>
SearchHit SearchArray(std::u16string_view text, const std::array<std::u16string_view, N>& needles,
                      std::size_t from) {
  NeedleSet<N> set{needles};
  for (const auto& needle : needles) {
    set.shortest = std::min(set.shortest, needle.size());
    set.longest = std::max(set.longest, needle.size());
  }
  return SearchSet(text, set, from);
}

}  // namespace

std::size_t Search(std::u16string_view text, std::u16string_view needle, std::size_t from) {
  return SearchArray<1>(text, {needle}, from).index;
}

SearchHit SearchAny(std::u16string_view text, std::u16string_view first, std::u16string_view second,
                    std::size_t from) {
  return SearchArray<2>(text, {first, second}, from);
}

SearchHit SearchAny(std::u16string_view text, std::u16string_view first, std::u16string_view second,
                    std::u16string_view third, std::size_t from) {
  return SearchArray<3>(text, {first, second, third}, from);
}

}  // namespace lanxitong::detail
