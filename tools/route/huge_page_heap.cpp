#include "tools/route/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace routeplan {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;  // bytes: x86-64's page of a page-middle entry
constexpr uintptr_t kSmallPage = 4096;               // bytes
constexpr size_t kMostHugePages = 8;
// The C library's chunks on 64-bit: two header words (16 bytes) before the
// memory malloc returns; a chunk is the request and one word, in 16s.
constexpr uintptr_t kChunkHeader = 16;
constexpr uintptr_t kSizeWord = 8;
// The filler that lifts the heap's top to a huge page's boundary is at
// least this big, so that no free chunk the allocator holds serves it
// instead of the top.
constexpr uintptr_t kLeastFiller = 256 << 10;  // bytes
// While the room is made, nothing comes from a mapping of its own (the
// library takes at most 32 MB here), and the heap is never trimmed.
constexpr int kNoOwnMappings = 32 << 20;  // bytes
constexpr int kNeverTrim = 256 << 20;     // bytes
constexpr int kLibraryTrim = 128 << 10;   // bytes, the library's own default

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

// After one byte of each huge page was written: every small page of the
// room is in memory, as only a huge page makes it.
bool BackedByHugePages(uintptr_t start, size_t bytes) {
  std::array<unsigned char, kMostHugePages * (kHugePage / kSmallPage)> in{};
  const size_t pages = bytes / kSmallPage;
  for (uintptr_t at = start; at < start + bytes; at += kHugePage) *reinterpret_cast<volatile char*>(at) = 0;
  if (::mincore(reinterpret_cast<void*>(start), bytes, in.data()) != 0) return false;
  for (size_t i = 0; i < pages; ++i)
    if (!(in[i] & 1)) return false;
  return true;
}

// The heap as it was: what was taken goes back to the top, and the top
// back to the system.
bool GiveBack(void* filler, void* room) {
  std::free(room);
  std::free(filler);
  mallopt(M_TRIM_THRESHOLD, kLibraryTrim);
  malloc_trim(0);
  return false;
}

}  // namespace

bool HugePageHeap_Reserve(size_t hugePages) {
  if (Sanitized() || hugePages == 0 || hugePages > kMostHugePages) return false;
  const uintptr_t bytes = hugePages * kHugePage;
  mallopt(M_TRIM_THRESHOLD, kNeverTrim);
  mallopt(M_MMAP_THRESHOLD, kNoOwnMappings);
  // The heap is one stretch, and its last chunk (the top, keepcost bytes)
  // ends where it ends.
  const struct mallinfo2 info = mallinfo2();
  const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (end == UINTPTR_MAX || info.keepcost > end || info.keepcost == 0) return GiveBack(nullptr, nullptr);
  const uintptr_t top = end - info.keepcost;
  const uintptr_t start = (top + kChunkHeader + kLeastFiller + kHugePage - 1) & ~(kHugePage - 1);
  // The filler's chunk runs from the top to the room's header, just below
  // `start`; the room's chunk ends where the next chunk's header is written,
  // so no byte inside the room is written before the advice.
  void* filler = std::malloc(start - kChunkHeader - top - kSizeWord);
  void* room = reinterpret_cast<uintptr_t>(filler) == top + kChunkHeader
                   ? std::malloc(bytes + kChunkHeader - kSizeWord)
                   : nullptr;
  if (reinterpret_cast<uintptr_t>(room) != start ||
      ::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE) != 0 || !BackedByHugePages(start, bytes))
    return GiveBack(filler, room);
  // The room joins the top, where the next records come from; the filler
  // stays taken (its pages, but for its header's, are never written).
  std::free(room);
  return true;
}

}  // namespace routeplan
