// DrawTextW and GetTextExtentExPointW of the headless platform, before text
// has pixels: text is measured in fixed cells (a setting; by default 8 pixels
// wide below U+2E80, 16 from there on, 16 high) and every drawing is
// recorded for tests to read.
#pragma once

#include "platform/win_types.h"

#define DT_TOP 0x0u
#define DT_LEFT 0x0u
#define DT_CENTER 0x1u
#define DT_RIGHT 0x2u
#define DT_VCENTER 0x4u
#define DT_BOTTOM 0x8u
#define DT_WORDBREAK 0x10u
#define DT_SINGLELINE 0x20u
#define DT_NOCLIP 0x100u
#define DT_CALCRECT 0x400u
#define DT_NOPREFIX 0x800u

// Draws `count` characters (-1: up to the zero) into the rectangle; returns
// the text's height, 0 on failure. DT_CALCRECT only sets the rectangle's
// right and bottom to the text's extent (one line) and draws nothing.
PLATFORM_API int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format);
// The extent of `count` characters; with `fit`, how many fit in maxExtent;
// with `dx`, the extent after each character.
PLATFORM_API BOOL GetTextExtentExPointW(HDC dc, const WCHAR* text, int count, int maxExtent,
                                        int* fit, int* dx, SIZE* size);

// Host setting: the cell of a narrow and a wide character, and the line height.
PLATFORM_API void Platform_SetTextCell(LONG narrowWidth, LONG wideWidth, LONG height);

// Record of the texts drawn since the last clear, oldest first.
PLATFORM_API int Platform_DrawTextCount(void);
// Copies drawing i (text cut to fit, zero-terminated); FALSE when there is no drawing i.
PLATFORM_API BOOL Platform_GetDrawText(int index, HDC* dc, WCHAR* text, int capacity,
                                       RECT* rect, UINT* format);
PLATFORM_API void Platform_ClearDrawText(void);
