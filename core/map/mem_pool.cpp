#include "core/map/mem_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"

namespace {

typedef void (*OtherInitFn)();
typedef void* (*OtherMallocFn)(size_t size);
typedef void (*OtherFreeFn)(void* block);
typedef void (*OtherExitFn)(int32_t code);

// Outside mode: the library and the two entry points every call goes to.
struct OtherMem {
  HMODULE module;
  OtherMallocFn malloc;
  OtherFreeFn free;
};
OtherMem g_other;

std::atomic<MemPool*> g_shared{nullptr};
// Engines that hold the shared pool; the pool lives while one does. Guards
// the pool's creation and end with its count.
std::mutex g_sharedLock;
int32_t g_users = 0;

// The folder of the temporary files, and whether they are still tried.
std::mutex g_folderLock;
std::u16string g_folder = kMemPoolDefaultFolder;
std::atomic<bool> g_tempFiles{true};

bool OutsideMode() { return g_other.module != nullptr; }

// Loads the outside library; false (and nothing loaded) when it or one of
// its four entry points is missing.
bool LoadOtherMem(const WCHAR* library) {
  HMODULE module = LoadLibraryW(library);
  if (!module) return false;
  auto init = reinterpret_cast<OtherInitFn>(GetProcAddress(module, "roavel_other_mem_init"));
  auto alloc = reinterpret_cast<OtherMallocFn>(GetProcAddress(module, "roavel_other_mem_malloc"));
  auto release = reinterpret_cast<OtherFreeFn>(GetProcAddress(module, "roavel_other_mem_free"));
  if (!init || !alloc || !release || !GetProcAddress(module, "roavel_other_mem_exit")) {
    FreeLibrary(module);
    return false;
  }
  init();
  g_other = {module, alloc, release};
  return true;
}

void UnloadOtherMem() {
  HMODULE module = g_other.module;
  g_other = {};
  reinterpret_cast<OtherExitFn>(GetProcAddress(module, "roavel_other_mem_exit"))(0);
  FreeLibrary(module);
}

void WriteSlotName(MemPoolSlot& slot, int index) {
  static const char kHex[] = "0123456789ABCDEF";
  WCHAR digits[kMemPoolNameSize];
  int n = 0;
  do {
    digits[n++] = static_cast<WCHAR>(kHex[index & 15]);
    index >>= 4;
  } while (index);
  for (int i = 0; i < n; ++i) slot.name[i] = digits[n - 1 - i];
  slot.name[n] = 0;
}

std::u16string TempPath(const WCHAR* name) {
  std::lock_guard<std::mutex> g(g_folderLock);
  std::u16string path = g_folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  return path + name + u".TMP";
}

// A temporary file for a slot's mapping, its name already deleted; on
// failure INVALID_HANDLE_VALUE, and temporary files are given up.
HANDLE TempFile(const WCHAR* name) {
  std::u16string path = TempPath(name);
  HANDLE file = CreateFileForMappingW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE && !DeleteFileW(path.c_str())) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) g_tempFiles = false;
  return file;
}

HANDLE ReadWriteMapping(HANDLE file, size_t size) {
  uint64_t s = size;
  return CreateFileMappingW(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(s >> 32),
                            static_cast<DWORD>(s), nullptr);
}

// A mapped block of `size` bytes for the slot: a temporary file's mapping
// while temporary files work, else the page file's. Null on failure, with
// no file, mapping or handle left behind.
void* MapBlock(const MemPoolSlot& slot, size_t size) {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (g_tempFiles && size >= kMemPoolHeapLimit) file = TempFile(slot.name);
  HANDLE mapping = nullptr;
  if (file != INVALID_HANDLE_VALUE) {
    mapping = ReadWriteMapping(file, size);
    CloseHandle(file);  // the mapping holds the file
  }
  if (!mapping) mapping = ReadWriteMapping(INVALID_HANDLE_VALUE, size);
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  CloseHandle(mapping);  // the view holds the memory
  return view;
}

// The slot for a new block: the first free one, else the next unused one;
// -1 when all hold blocks. Called under the pool's lock.
int ChooseSlot(MemPool* pool) {
  for (int i = 0; i < pool->slotCount; ++i) {
    if (!pool->slots[i].view) return i;
  }
  return pool->slotCount < kMemPoolSlots ? pool->slotCount++ : -1;
}

void* MappedAlloc(MemPool* pool, size_t size) {
  std::lock_guard<std::mutex> g(pool->lock);
  int index = ChooseSlot(pool);
  if (index < 0) return nullptr;
  MemPoolSlot& slot = pool->slots[index];
  slot = {};
  WriteSlotName(slot, index);
  slot.view = MapBlock(slot, size);
  return slot.view;
}

// Releases a mapped block; false when no slot holds it.
bool MappedFree(MemPool* pool, void* block) {
  std::lock_guard<std::mutex> g(pool->lock);
  for (int i = 0; i < pool->slotCount; ++i) {
    MemPoolSlot& slot = pool->slots[i];
    if (slot.view == block) {
      UnmapViewOfFile(block);
      slot = {};
      return true;
    }
  }
  return false;
}

}  // namespace

MemPool* MemPool_Init() { return MemPool_InitWith(u"RoavelOtherMem.dll"); }

MemPool* MemPool_InitWith(const WCHAR* library) {
  std::lock_guard<std::mutex> g(g_sharedLock);
  if (MemPool* shared = g_shared) {
    ++g_users;
    return shared;
  }
  MemPool* pool = LoadOtherMem(library) ? reinterpret_cast<MemPool*>(g_other.module)
                                        : new (std::nothrow) MemPool;
  if (!pool) return nullptr;
  g_shared = pool;
  g_users = 1;
  return pool;
}

void MemPool_Exit(MemPool* pool) {
  if (!pool) return;
  std::lock_guard<std::mutex> g(g_sharedLock);
  if (pool == g_shared) {
    if (--g_users > 0) return;
    g_shared = nullptr;
  }
  if (OutsideMode() && pool == reinterpret_cast<MemPool*>(g_other.module)) {
    UnloadOtherMem();
  } else {
    delete pool;
  }
}

void* MemPool_Alloc(MemPool* pool, size_t size) {
  if (size == 0) return nullptr;
  if (OutsideMode()) return g_other.malloc(size);
  if (size < kMemPoolHeapLimit) {
    if (void* block = std::malloc(size)) return block;
  }
  return pool ? MappedAlloc(pool, size) : nullptr;
}

void* MemPool_AllocZeroed(MemPool* pool, size_t size) {
  if (size == 0) return nullptr;
  if (OutsideMode()) {
    void* block = g_other.malloc(size);
    if (block) std::memset(block, 0, size);
    return block;
  }
  if (size < kMemPoolHeapLimit) {
    if (void* block = std::calloc(1, size)) return block;
  }
  return pool ? MappedAlloc(pool, size) : nullptr;
}

void MemPool_Free(MemPool* pool, void** cell) {
  if (!cell || !*cell) return;
  if (OutsideMode()) {
    g_other.free(*cell);
  } else if (!pool || !MappedFree(pool, *cell)) {
    std::free(*cell);
  }
  *cell = nullptr;
}

MemPool* MemPool_Shared() { return g_shared; }

void MemPool_SetTempFolder(const WCHAR* folder) {
  std::lock_guard<std::mutex> g(g_folderLock);
  g_folder = folder ? folder : u"";
  g_tempFiles = true;
}
