/*
 * Loads a library and fills a zeroed record with its functions by byte offset, so one routine
 * serves differing record types.
 */
#include "shell/links/bound_library.h"

#include <cstring>

#include "platform/platform.h"

void* Bound_LoadRecord(const WCHAR* file, size_t size, const BoundExport* exports, size_t count,
                       HMODULE* module) {
  *module = LoadLibraryW(file);
  if (!*module) return nullptr;
  auto* record = static_cast<unsigned char*>(std::calloc(1, size));
  if (!record) {
    FreeLibrary(*module);
    *module = nullptr;
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) {
    const BoundExport& e = exports[i];
    // A field that would end past the record is skipped: with 8-byte pointers, offset 60 in a
    // 64-byte record gives 68.
    if (e.field + sizeof(FARPROC) > size) continue;
    const FARPROC function = GetProcAddress(*module, e.name);
    std::memcpy(record + e.field, &function, sizeof function);
  }
  return record;
}

void Bound_Free(void* record, HMODULE module) {
  if (module) FreeLibrary(module);
  std::free(record);
}
