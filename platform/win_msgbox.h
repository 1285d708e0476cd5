// MessageBoxW: printed to standard error and recorded. It answers the
// default button, or an answer a test scripted beforehand.
//
// Threads: any; the scripted answers and the boxes shown are guarded by the
// module's lock.
#pragma once

#include "platform/win_types.h"

#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_ICONERROR 0x10u
#define MB_ICONQUESTION 0x20u
#define MB_ICONWARNING 0x30u
#define MB_ICONINFORMATION 0x40u
#define MB_DEFBUTTON2 0x100u
#define MB_DEFBUTTON3 0x200u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

PLATFORM_API int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

// Record of the boxes shown since the last clear, oldest first.
PLATFORM_API int Platform_MessageBoxCount(void);
// Copies box i's text and caption (cut to fit, zero-terminated); FALSE when there is no box i.
PLATFORM_API BOOL Platform_GetMessageBox(int index, WCHAR* text, int textCapacity,
                                         WCHAR* caption, int captionCapacity, UINT* type);
PLATFORM_API void Platform_ClearMessageBoxes(void);
// The next box answers this instead of its default button.
PLATFORM_API void Platform_ScriptMessageBoxAnswer(int answer);
