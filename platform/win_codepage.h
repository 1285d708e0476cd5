// 8-bit text and UTF-16: MultiByteToWideChar and WideCharToMultiByte.
// CP_ACP is the ANSI code page, a host setting (936 by default).
//
// Threads: any; the ANSI code page is one atomic word.
#pragma once

#include "platform/win_types.h"

#define CP_ACP 0u
#define CP_UTF8 65001u

PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen,
                                     WCHAR* dst, int dstCapacity);
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen,
                                     char* dst, int dstCapacity, const char* defaultChar,
                                     BOOL* usedDefault);
PLATFORM_API UINT GetACP(void);
PLATFORM_API void Platform_SetAnsiCodePage(UINT codePage);
