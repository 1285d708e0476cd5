// The records a small window library makes at its load and frees at its
// exit: its handle, window record, operation table and drawing state, all
// zero-filled, and a memory DC for its pictures.
//
// Threads: the host's window thread (load and exit).
#pragma once

#include <cstddef>

#include "platform/win_types.h"

struct WindowRecords {
  void* handle;
  void* window;
  void* table;
  void* state;
  HDC imageDc;
};

// All of them at the given sizes, or none (false, nothing left).
bool WindowRecords_Make(WindowRecords* records, size_t handle, size_t window, size_t table,
                        size_t state);
void WindowRecords_Free(const WindowRecords& records);
