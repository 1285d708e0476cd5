// The memory pool: the process-wide allocator of the core's large buffers
// (decoded tables, Huffman outputs, fast-map and routing blocks).
//
// Outside mode: when the library "RoavelOtherMem" loads with its four entry
// points, every allocation and release goes to it, and the pool pointer is
// the library's module handle (never used as a record).
//
// Inside mode: blocks below kMemPoolHeapLimit come from the heap; larger ones
// (and small ones the heap refuses) are views of file mappings held in up to
// kMemPoolSlots slots. A mapping is backed by a temporary file in the pool's
// folder while temporary files work, else by the page file (anonymous memory).
// A temporary file is created exclusively (never through a link), readable
// by its owner only, and deleted as soon as it is open, so no other process
// can open a block and nothing of it stays on disk. The first failure to
// create one gives up temporary files until a folder is chosen again. The
// pool never creates its folder.
//
// One lock guards the slot table; allocation and release may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/win_types.h"

inline constexpr size_t kMemPoolHeapLimit = 65536;
inline constexpr int kMemPoolSlots = 1024;
inline constexpr int kMemPoolNameSize = 16;
// The folder of the temporary files until MemPool_SetTempFolder chooses another.
inline constexpr char16_t kMemPoolDefaultFolder[] = u"\\RoavelMem";

// A slot holds one mapped block. Its file and mapping handles are closed as
// soon as the view is mapped (the view keeps the memory), so held blocks
// cost no descriptors.
struct MemPoolSlot {
  void* view;                    // the block; null marks a free slot
  WCHAR name[kMemPoolNameSize];  // the slot's index, upper-case hexadecimal
};

// The pool record of inside mode. Slots past the high-water mark are never
// read, so a new record leaves them as they come (its 40 KB are not
// written, and cost no pages until used).
struct MemPool {
  int32_t slotCount = 0;  // slots ever used (a high-water mark)
  MemPoolSlot slots[kMemPoolSlots];
  std::mutex lock;  // guards slotCount and slots
};

// The shared pool, counted once more: the first call loads
// "RoavelOtherMem.dll" (outside mode) or makes a pool record (inside mode)
// and keeps the result as the shared pool; while it lives, later calls (a
// second engine in the process) share it. Returns the pool pointer, null
// when the record cannot be allocated.
MemPool* MemPool_Init();
// The same with the outside library named `library` (used when the call
// makes the pool).
MemPool* MemPool_InitWith(const WCHAR* library);
// Counts one user of the shared pool off; the last one ends outside mode
// (the library's exit entry, then unloading) or frees the pool record, so
// one engine's end never pulls the pool from under another's readers.
// Blocks still allocated are not released.
void MemPool_Exit(MemPool* pool);
// A block of `size` bytes, not zeroed; null for size 0 or on failure.
void* MemPool_Alloc(MemPool* pool, size_t size);
// The same, zero-filled. A mapped block is a fresh mapping, zero without a
// page touched (a work area of megabytes a short run uses a corner of costs
// only that corner).
void* MemPool_AllocZeroed(MemPool* pool, size_t size);
// Releases the block in *cell (nothing for a null cell or block) and sets
// *cell to null.
void MemPool_Free(MemPool* pool, void** cell);

// The shared pool, null once its last user has ended it: the pool of
// readers that have no engine at hand (the Huffman reader).
MemPool* MemPool_Shared();

// Chooses the device folder of the temporary files (copied) and lets
// temporary files be tried again.
void MemPool_SetTempFolder(const WCHAR* folder);
