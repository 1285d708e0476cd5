// An outside library bound by file name with a record of its functions:
// the library loaded, a zeroed record allocated for it (its `module` field
// set) and each function taken by name into its field (null when the
// library lacks it). The sound-control and speech-recognition bindings are
// made this way.
//
// Threads: the caller's (the host's window thread, at start and stop); no
// state of its own.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "platform/win_types.h"

// One function of the record: the offset of its field, and its export name.
struct BoundExport {
  size_t field;
  const char* name;
};

// Loads `file` and allocates a zeroed record of `size` bytes with the
// functions of `exports` in their fields; *module gets the library. Null,
// with nothing left loaded or allocated, when either fails.
void* Bound_LoadRecord(const WCHAR* file, size_t size, const BoundExport* exports, size_t count,
                       HMODULE* module);

template <class T, size_t N>
T* Bound_Load(const WCHAR* file, const BoundExport (&exports)[N]) {
  HMODULE module = nullptr;
  auto* record = static_cast<T*>(Bound_LoadRecord(file, sizeof(T), exports, N, &module));
  if (record) record->module = module;
  return record;
}

// Unloads the library and frees the record (either may be missing).
void Bound_Free(void* record, HMODULE module);
