// A guard-page heap for the Windows test programs: the memory checker of the
// Windows build, which has no AddressSanitizer (MinGW has none).
//
// Linked into every program of a build configured with
// -DLANXITONG_GUARD_HEAP=ON, it replaces the global operator new and delete:
// - each block lies on pages of its own, its end against an inaccessible
//   guard page, so a write past its end faults at once;
// - a freed block's pages are decommitted and their addresses never handed
//   out again, so a use after free faults at once, however late it comes;
// - a vectored exception handler turns such a fault into a report on standard
//   error (the faulting address and access, the block, its allocating and
//   freeing stacks and the faulting stack, each frame as module+offset, which
//   scripts/windows-symbolize names), then ends the program with status 3, so
//   that the test fails;
// - deleting what operator new did not return, deleting twice, and a scalar
//   delete of an array (or the other way round) are reported the same way.
// Memory that C code takes with malloc (ICU, PCRE2, the C runtime) is not
// checked. The program must link the C++ runtime statically: operator new
// replaced in the program does not reach the code of libstdc++-6.dll, which
// would allocate from its own heap what the program frees into this one.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::uintptr_t kPage = 4096;
// Address space taken per arena; a small block costs two pages of it (one
// with the data, one guard page). More arenas follow when one is used up.
constexpr std::uintptr_t kArenaBytes = std::uintptr_t{64} << 30;
constexpr std::size_t kMaxBlocksPerArena = kArenaBytes / (2 * kPage);
constexpr std::size_t kMaxArenas = 64;
constexpr int kFrames = 12;
constexpr int kExitStatus = 3;

enum class Form : std::uint8_t { Scalar, Array };
enum class State : std::uint8_t { Live, Freed };

struct Block {
  std::uintptr_t pages;  // the first page; the guard page follows the last
  std::uintptr_t user;   // what operator new returned
  std::size_t size;
  std::uint32_t pageCount;  // pages with data, the guard page not counted
  Form form;
  State state;
  void* allocatedBy[kFrames];
  void* freedBy[kFrames];
};

// Blocks are carved in address order, so each arena's records are sorted by
// address and a pointer's block is found by binary search.
struct Arena {
  std::uintptr_t base;
  std::uintptr_t cursor;
  Block* blocks;
  std::size_t count;
  std::size_t committedRecords;
};

SRWLOCK lock = SRWLOCK_INIT;
Arena arenas[kMaxArenas];
std::size_t arenaCount = 0;
bool handlerInstalled = false;

// Text to standard error without touching the heap.
void Say(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line,
            static_cast<DWORD>(length < static_cast<int>(sizeof line) ? length : sizeof line - 1),
            &written, nullptr);
}

// A frame as the module's path and the offset into its image, the form that
// scripts/windows-symbolize turns into function and line with addr2line.
void SayFrame(void* address) {
  HMODULE module = nullptr;
  char moduleName[MAX_PATH] = "?";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module)) {
    GetModuleFileNameA(module, moduleName, sizeof moduleName);
  }
  const auto offset = reinterpret_cast<std::uintptr_t>(address) -
                      reinterpret_cast<std::uintptr_t>(module);
  Say("    %s+0x%llx\n", moduleName, static_cast<unsigned long long>(offset));
}

void SayStack(const char* title, void* const* frames) {
  Say("  %s:\n", title);
  for (int i = 0; i < kFrames && frames[i]; ++i) SayFrame(frames[i]);
}

// The stack of a faulting thread, unwound from its context by the x64 unwind
// tables (the handler's own stack would show the dispatcher, not the fault).
void SayFaultingStack(const CONTEXT* faulting) {
  Say("  faulting stack:\n");
  CONTEXT context = *faulting;
  for (int i = 0; i < 24 && context.Rip; ++i) {
    SayFrame(reinterpret_cast<void*>(context.Rip));
    DWORD64 imageBase = 0;
    RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    if (!function) {
      // A leaf function: its return address is on top of the stack.
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                     &establisher, nullptr);
  }
}

[[noreturn]] void Fail() {
  Say("guard heap: the program is ended (status %d)\n", kExitStatus);
  TerminateProcess(GetCurrentProcess(), kExitStatus);
  std::abort();
}

void SayBlock(const Block& block) {
  Say("  block 0x%llx, %llu bytes (%s), %s\n", static_cast<unsigned long long>(block.user),
      static_cast<unsigned long long>(block.size),
      block.form == Form::Array ? "new[]" : "new",
      block.state == State::Live ? "live" : "freed");
  SayStack("allocated by", block.allocatedBy);
  if (block.state == State::Freed) SayStack("freed by", block.freedBy);
}

// The block whose pages or guard page hold `address`, or null.
Block* BlockAt(std::uintptr_t address) {
  for (std::size_t a = 0; a < arenaCount; ++a) {
    Arena& arena = arenas[a];
    if (address < arena.base || address >= arena.cursor) continue;
    std::size_t low = 0, high = arena.count;
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (arena.blocks[middle].pages <= address ? low : high) = middle;
    }
    if (arena.count && arena.blocks[low].pages <= address) return &arena.blocks[low];
    return nullptr;
  }
  return nullptr;
}

bool InArenas(std::uintptr_t address) {
  for (std::size_t a = 0; a < arenaCount; ++a) {
    if (address >= arenas[a].base && address < arenas[a].base + kArenaBytes) return true;
  }
  return false;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const std::uintptr_t address = record->ExceptionInformation[1];
  if (!InArenas(address)) return EXCEPTION_CONTINUE_SEARCH;
  const char* access = record->ExceptionInformation[0] == 1 ? "write" : "read";
  Block* block = BlockAt(address);
  if (!block) {
    Say("guard heap: %s of 0x%llx, in the heap's address space but in no block\n", access,
        static_cast<unsigned long long>(address));
  } else if (block->state == State::Freed) {
    Say("guard heap: %s of freed memory at 0x%llx, offset %lld of the block\n", access,
        static_cast<unsigned long long>(address),
        static_cast<long long>(address - block->user));
  } else {
    Say("guard heap: %s past the block's end at 0x%llx, offset %lld of a %llu-byte block\n",
        access, static_cast<unsigned long long>(address),
        static_cast<long long>(address - block->user),
        static_cast<unsigned long long>(block->size));
  }
  Say("  by thread %lu\n", GetCurrentThreadId());
  SayFaultingStack(exception->ContextRecord);
  if (block) SayBlock(*block);
  Fail();
}

bool Reserve(void*& where, std::size_t bytes) {
  where = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  return where != nullptr;
}

bool AddArena() {
  if (arenaCount == kMaxArenas) return false;
  void* base = nullptr;
  void* records = nullptr;
  if (!Reserve(base, kArenaBytes)) return false;
  if (!Reserve(records, kMaxBlocksPerArena * sizeof(Block))) {
    VirtualFree(base, 0, MEM_RELEASE);
    return false;
  }
  arenas[arenaCount++] = {reinterpret_cast<std::uintptr_t>(base),
                          reinterpret_cast<std::uintptr_t>(base), static_cast<Block*>(records), 0,
                          0};
  if (!handlerInstalled) {
    AddVectoredExceptionHandler(1, OnException);
    handlerInstalled = true;
  }
  return true;
}

// Room for one more record in `arena`: records are committed a megabyte at a time.
bool RecordRoom(Arena& arena) {
  if (arena.count < arena.committedRecords) return true;
  constexpr std::size_t kStep = (std::size_t{1} << 20) / sizeof(Block);
  if (arena.committedRecords + kStep > kMaxBlocksPerArena) return false;
  if (!VirtualAlloc(arena.blocks + arena.committedRecords, kStep * sizeof(Block), MEM_COMMIT,
                    PAGE_READWRITE)) {
    return false;
  }
  arena.committedRecords += kStep;
  return true;
}

void* Allocate(std::size_t size, std::size_t alignment, Form form) {
  if (size == 0) size = 1;
  if (alignment < __STDCPP_DEFAULT_NEW_ALIGNMENT__) alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  if (size > kArenaBytes / 4 || alignment > kPage) return nullptr;
  void* frames[kFrames + 2] = {};
  RtlCaptureStackBackTrace(2, kFrames, frames, nullptr);
  // The block ends as close to the guard page as its alignment lets it.
  const std::uintptr_t dataBytes = (size + alignment - 1) / alignment * alignment;
  const std::uintptr_t pageCount = (dataBytes + kPage - 1) / kPage;
  const std::uintptr_t span = (pageCount + 1) * kPage;

  AcquireSRWLockExclusive(&lock);
  Arena* arena = arenaCount ? &arenas[arenaCount - 1] : nullptr;
  if (!arena || arena->cursor + span > arena->base + kArenaBytes || !RecordRoom(*arena)) {
    if (!AddArena() || !RecordRoom(arenas[arenaCount - 1])) {
      ReleaseSRWLockExclusive(&lock);
      Say("guard heap: out of address space for a %llu-byte block\n",
          static_cast<unsigned long long>(size));
      return nullptr;
    }
    arena = &arenas[arenaCount - 1];
  }
  const std::uintptr_t pages = arena->cursor;
  if (!VirtualAlloc(reinterpret_cast<void*>(pages), pageCount * kPage, MEM_COMMIT,
                    PAGE_READWRITE)) {
    ReleaseSRWLockExclusive(&lock);
    Say("guard heap: cannot commit %llu pages (error %lu)\n",
        static_cast<unsigned long long>(pageCount), GetLastError());
    return nullptr;
  }
  arena->cursor += span;
  Block& block = arena->blocks[arena->count++];
  block.pages = pages;
  block.user = pages + pageCount * kPage - dataBytes;
  block.size = size;
  block.pageCount = static_cast<std::uint32_t>(pageCount);
  block.form = form;
  block.state = State::Live;
  std::memcpy(block.allocatedBy, frames, sizeof block.allocatedBy);
  std::memset(block.freedBy, 0, sizeof block.freedBy);
  ReleaseSRWLockExclusive(&lock);
  return reinterpret_cast<void*>(block.user);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment, Form form) {
  void* memory = Allocate(size, alignment, form);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void Release(void* memory, Form form) {
  if (!memory) return;
  void* frames[kFrames + 2] = {};
  RtlCaptureStackBackTrace(2, kFrames, frames, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  AcquireSRWLockExclusive(&lock);
  Block* block = BlockAt(address);
  const char* fault = nullptr;
  if (!block || block->user != address) {
    fault = "delete of a pointer that operator new did not return";
  } else if (block->state == State::Freed) {
    fault = "delete of a block already freed";
  } else if (block->form != form) {
    fault = form == Form::Scalar ? "delete of a block from new[]" : "delete[] of a block from new";
  }
  if (fault) {
      Say("guard heap: %s: 0x%llx\n", fault, static_cast<unsigned long long>(address));
    SayStack("deleted by", frames);
    if (block) SayBlock(*block);
    Fail();
  }
  block->state = State::Freed;
  std::memcpy(block->freedBy, frames, sizeof block->freedBy);
  const std::uintptr_t pages = block->pages;
  const std::size_t bytes = std::size_t{block->pageCount} * kPage;
  ReleaseSRWLockExclusive(&lock);
  VirtualFree(reinterpret_cast<void*>(pages), bytes, MEM_DECOMMIT);
}

constexpr std::size_t kDefault = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, kDefault, Form::Scalar); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kDefault, Form::Array); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefault, Form::Scalar);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefault, Form::Array);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment), Form::Scalar);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment), Form::Array);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment), Form::Scalar);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment), Form::Array);
}

void operator delete(void* memory) noexcept { Release(memory, Form::Scalar); }
void operator delete[](void* memory) noexcept { Release(memory, Form::Array); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory, Form::Scalar); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory, Form::Array); }
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  Release(memory, Form::Scalar);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  Release(memory, Form::Array);
}
void operator delete(void* memory, std::align_val_t) noexcept { Release(memory, Form::Scalar); }
void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory, Form::Array); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory, Form::Scalar);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory, Form::Array);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory, Form::Scalar);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory, Form::Array);
}
