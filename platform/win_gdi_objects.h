// GDI objects: DIB sections, memory device contexts, pens, brushes, stock
// objects, selection and the state of a device context.
//
// Threads: any; the object table is guarded by its lock
// (internal/gdi_object.h).
#pragma once

#include "platform/win_gdi_types.h"

// A DIB section of 8, 16, 24 or 32 bits per pixel: a 40-byte header,
// positive width, non-zero height (negative: top-down), BI_RGB or, for 16 and
// 32 bits, BI_BITFIELDS with three contiguous masks of at most 8 bits each
// after the header. Rows are padded to 4 bytes; the pixels start zeroed.
// 16-bit BI_RGB is RGB555; an 8-bit section takes biClrUsed (0: 256) colours
// from the table after the header. Only DIB_RGB_COLORS, and no file-mapping
// section. `dc` is not used.
PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset);
// A memory DC holding a 1x1 stock bitmap without pixels until a bitmap is
// selected. `dc` null: compatible with the screen.
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// Memory DCs only; the objects selected into it are released.
PLATFORM_API BOOL DeleteDC(HDC dc);
// Selects a bitmap (memory DCs only; a bitmap lives in one DC at a time),
// pen, brush or font; returns the object it replaces, or null on failure.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// For a bitmap: a DIBSECTION when `size` holds one and the bitmap is a DIB
// section, else a BITMAP; for a font its LOGFONTW. Returns the bytes
// written; with `out` null, the bytes the full description needs. 0 for
// other objects.
PLATFORM_API int GetObjectW(HGDIOBJ obj, int size, void* out);
inline int GetObject(HGDIOBJ obj, int size, void* out) { return GetObjectW(obj, size, out); }
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT or OBJ_BITMAP. The screen's DCs have no
// bitmap object.
PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Stock objects are kept. An object still selected into a DC loses its handle
// at once and is freed when the DC lets it go.
PLATFORM_API BOOL DeleteObject(HGDIOBJ obj);

// Tests: the GDI objects alive now (bitmaps, pens, brushes, fonts, DCs), the
// stock objects left out; a leak shows as a count that grows.
PLATFORM_API int Platform_GdiObjectCount(void);

// Previous mode, or 0 on failure.
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);
// Previous colour, or CLR_INVALID.
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF colour);

// PS_SOLID or PS_NULL; width 0 draws one pixel wide.
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
// WHITE_BRUSH .. NULL_PEN, SYSTEM_FONT (16-pixel em) and DEFAULT_GUI_FONT
// (13-pixel em), both of the default face.
PLATFORM_API HGDIOBJ GetStockObject(int index);

// Colour table of the 8-bit DIB section selected into a DC: the entries
// copied, 0 when there is none.
PLATFORM_API UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
PLATFORM_API UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
