// The route command's heap on huge pages: before the work starts, the C
// library's heap is given a room of whole 2 MB pages, aligned, which the
// kernel backs with transparent huge pages, so the engine's records land in
// them.
//
// Threads: the command's main thread, once, before anything else allocates
// in earnest; no lock (nothing else runs yet).
//
// Why: a command lives a few milliseconds and writes some 150 heap pages for
// the first time. Each such page costs a fault of its own, about 13 us on a
// virtual machine (more than half the command's processor time went to
// them); one huge page costs one fault, about as much as 20 small ones. The
// room is taken only when the kernel really backs it with huge pages: when
// transparent huge pages are off, none is free, or the heap is not the C
// library's (a sanitizer's), the heap is left as it was.
#pragma once

#include <cstddef>

namespace routeplan {

// Gives the heap a room of `hugePages` huge pages. True when the room is
// in place, backed by huge pages; false when the heap was left as it was
// (the pages written to try it are given back with the rest). Afterwards,
// with the room, the heap is never given back to the system before the
// process ends; either way the allocator's threshold for own mappings is
// the caller's to set again.
bool HugePageHeap_Reserve(size_t hugePages);

}  // namespace routeplan
