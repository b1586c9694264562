// A hint for the large buffers of a query (the reply body, the page text).
//
// The first touch of each fresh 4 KiB page of memory is a page fault, and in
// a virtual machine a fault can cost ten microseconds and more: the 22 MB
// that an 8 MB page needs (the body, and its UTF-16 text at up to twice the
// size) then spend more time in faults than in the exchange and the decoding
// together. Where the kernel hands out transparent huge pages on request, one
// 2 MiB page takes the place of 512 faults. It is a hint only: where the
// kernel declines or has no such pages, nothing changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lanxitong {

// The size of a huge page on x86-64 and on arm64 with 4 KiB pages. Elsewhere
// the hint covers no whole huge page and so does nothing.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages on the whole 2 MiB blocks inside [data, data + size)
// before they are first written. Buffers smaller than a block hold none and
// are left alone, so small pages cost no system call.
inline void AdviseHugePages(const void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kBlock = kHugePageBytes;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kBlock - 1) & ~(kBlock - 1);
  const std::uintptr_t end = (start + size) & ~(kBlock - 1);
  if (begin < end) {
    // The answer does not matter: without huge pages the memory works the same.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

// Makes room for at least `count` elements in a string, but for no more than
// `most`, and asks for huge pages on it before anything is written there (a
// grown string's bytes are copied in after the hint). Large room gets one
// block more (within `most`), only address space until written: the block
// that holds the end of the text then lies whole inside the buffer and can be
// a huge page too.
template <typename String>
void ReserveLarge(String& text, std::size_t count, std::size_t most = std::size_t(-1)) {
  using Unit = typename String::value_type;
  constexpr std::size_t kBlockUnits = kHugePageBytes / sizeof(Unit);
  if (count >= kBlockUnits) count += std::min(kBlockUnits, most - std::min(count, most));
  count = std::min(count, most);
  if (count <= text.capacity()) return;
  String room;
  room.reserve(count);
  AdviseHugePages(room.data(), room.capacity() * sizeof(Unit));
  room.append(text);
  text.swap(room);
}

}  // namespace lanxitong
