// Cursors: the system's stock cursors by their resource numbers, and the
// process's current cursor. The screen is headless, so a cursor is a handle
// the host and tests can read back (Platform_CursorId), not a picture.
//
// Threads: any; the current cursor is one atomic word.
#pragma once

#include "platform/win_types.h"

#define MAKEINTRESOURCEW(i) ((const WCHAR*)(uintptr_t)(WORD)(i))
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)

// A stock cursor (instance null, a resource number above). Every call for
// one number gives the same handle; null with ERROR_INVALID_PARAMETER for
// other names or an instance (the platform has no cursor resources).
PLATFORM_API HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name);
inline HCURSOR LoadCursor(HINSTANCE instance, const WCHAR* name) {
  return LoadCursorW(instance, name);
}
// Makes the cursor current (null hides it); returns the previous one.
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_API HCURSOR GetCursor(void);
// The resource number of a stock cursor handle, 0 for others.
PLATFORM_API int Platform_CursorId(HCURSOR cursor);
