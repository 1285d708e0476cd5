// Text output of the map engine: 8-bit text in the map code page, or UTF-16
// text, measured and drawn into a device context's 16-bit DIB section. A
// dot-matrix font of the size is tried first (drawn by the shell's hook),
// the engine's TrueType FontEngine is the fallback, code page 1256 text is
// put into right-to-left order, and ExtTextOutW serves where asked for.
//
// Conversions and copies go into fixed buffers (UTF-16 units, the zero
// included): measuring 128, drawing 512, right-to-left copy 512, system text
// output 128; longer text is cut at the buffer.
//
// Threads: any thread drawing (render threads, paint hooks, the host's
// thread through slots 10 to 13); no busy word of its own: the buffers are
// on the caller's stack and the FontEngine guards its face slots itself
// (kit/font_engine.h).
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "kit/dot_font.h"
#include "platform/platform.h"

constexpr int kMeasureText = 128;
constexpr int kDrawText = 512;
constexpr int kSystemText = 128;
constexpr int32_t kTrueTypeHookPixels = 16;

// The engine's record: made with the engine and freed with it by the core's
// composition root.
struct TextOut {
  MapEngine* engine;
};

TextOut* TextOut_Create(MapEngine* engine);
void TextOut_Destroy(TextOut* record);

// Slot 3: always 0.
int32_t TextOut_Stub(MapEngine* engine, intptr_t word);
// Slot 10: 1 with the dot font's size, else Font_Measure's result for the
// text up to its zero (at most 127 characters); the size starts at {0, 0}.
// 0 without an engine (the base API hands a null engine the loaded core's).
int32_t TextOut_MeasureAnsi(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                            SIZE* size, int32_t pixelSize);
// Slot 11: TextOut_Draw with the engine's record.
int32_t TextOut_DrawAnsi(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                         RECT* rect, UINT flags, int32_t pixelSize, COLORREF colour,
                         intptr_t extra);

// 0 without a record. With a pixel size above 0 and a dot font for it, the font's hook draws
// when the context has a DIB section; its non-zero result is returned.
// Otherwise the text (at most 511 characters) goes to TextOut_DrawWide,
// unrotated. Null or empty text: 0.
int32_t TextOut_Draw(TextOut* record, HDC dc, const char* text, int32_t byteCount, RECT* rect,
                     UINT flags, int32_t pixelSize, COLORREF colour, intptr_t extra);
// Font_DrawText of the engine's FontEngine into the context's DIB section
// (code page 1256 text reordered right to left first); -1 when the context
// has no DIB section, 0 without a record, engine or text.
int32_t TextOut_DrawWide(TextOut* record, int32_t pixelSize, float angle, COLORREF colour,
                         intptr_t extra, HDC dc, const WCHAR* text, intptr_t unused, RECT* rect,
                         UINT flags);
// ExtTextOutW with the text (at most 127 characters) in display order.
BOOL TextOut_ExtTextOutWide(TextOut* record, HDC dc, int32_t x, int32_t y, UINT options,
                            const RECT* clip, const WCHAR* text, UINT count, const int* spacing);
// Measures with the dot font that serves the size and the code page: the
// fixed-cell font for code page 936 (the UTF-16 buffer stays as it is),
// else the text converted into the buffer (room for 512 units; none given:
// the font is chosen but not measured) and the proportional font. Returns
// the font (also through `font`), or null.
kit::DotFont* TextOut_DotFontRun(TextOut* record, int32_t pixelSize, const char* text,
                                 int32_t byteCount, SIZE* size, kit::DotFont** font, WCHAR* wide);
// Control code 27: TextOut_DrawWide at 16 pixels, unrotated, in the
// context's text colour.
int32_t TextOut_DrawWideHook(TextOut* record, HDC dc, const WCHAR* text, intptr_t unused,
                             RECT* rect, UINT flags);

// Control codes 26 and 27 hand these out; code 26's is TextOut_DotFontRun.
typedef kit::DotFont* (*TextOutDotFontRunFn)(TextOut* record, int32_t pixelSize, const char* text,
                                             int32_t byteCount, SIZE* size, kit::DotFont** font,
                                             WCHAR* wide);
typedef int32_t (*TextOutDrawWideHookFn)(TextOut* record, HDC dc, const WCHAR* text,
                                         intptr_t unused, RECT* rect, UINT flags);
inline constexpr TextOutDotFontRunFn TextOut_DotFontRunHook = TextOut_DotFontRun;
