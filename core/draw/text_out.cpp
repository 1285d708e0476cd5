/*
 * Turns map text into a size or pixels by trying two renderers in turn: a dot-matrix font chosen
 * by DotFontRunIn, then the TrueType engine, which takes UTF-16. The dot-font attempt may leave
 * converted text in the caller's buffer, and TextOut_Draw reuses it when it falls back to
 * TextOut_DrawWide. The record holds just the engine pointer, so code page, fonts and conversion
 * table are looked up through it at each call.
 */
#include "core/draw/text_out.h"

#include <algorithm>
#include <cstdlib>

#include "kit/arabic.h"
#include "kit/code_page.h"
#include "kit/font_engine.h"
#include "kit/zeroed.h"

namespace {

using kit::DotFont;

const DrawState* DrawOf(const TextOut* record) {
  return record && record->engine ? record->engine->draw : nullptr;
}

int32_t CodePageOf(const TextOut* record) {
  const DrawState* draw = DrawOf(record);
  return draw ? draw->codePage : 0;
}

kit::CodePageTable* TableOf(const TextOut* record) {
  return record && record->engine ? record->engine->codePage : nullptr;
}

TextOut* RecordOf(MapEngine* engine) { return engine ? engine->textOut : nullptr; }

// Copies up to `count` units (count < 0: up to the zero) into a buffer of
// `capacity`, cut there and ended with a zero; returns the units copied.
UINT CopyCut(const WCHAR* from, int64_t count, WCHAR* to, int capacity) {
  UINT n = 0;
  // One place is kept for the zero: capacity 128 takes at most 127 units. `from[n]` is tested
  // last, so nothing beyond a non-negative `count` is read.
  while (n + 1 < static_cast<UINT>(capacity) && (count < 0 || n < count) && from[n]) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
  return n;
}

// The text converted with the code page into a buffer of `capacity`.
void ToWide(kit::CodePageTable* table, const char* text, int32_t byteCount, WCHAR* dest,
            int capacity) {
  if (capacity >= kit::kCodePageText) {
    kit::CodePage_AnsiToWide(table, text, byteCount, dest);
    return;
  }
  // The converter is told no capacity, so a smaller buffer is filled by way of a full-sized one
  // and cut.
  WCHAR all[kit::kCodePageText];
  kit::CodePage_AnsiToWide(table, text, byteCount, all);
  CopyCut(all, -1, dest, capacity);
}

// GBK text is measured as bytes and leaves `wide` untouched; other code pages convert into it
// first. TextOut_Draw relies on that difference.
DotFont* DotFontRunIn(TextOut* record, int32_t pixelSize, const char* text, int32_t byteCount,
                      SIZE* size, DotFont** font, WCHAR* wide, int capacity) {
  DotFont* found = nullptr;
  const DrawState* draw = DrawOf(record);
  if (draw && draw->codePage == kit::kCodePageGbk) {
    kit::DotFontSet_MeasureAnsi(draw->dotFonts, pixelSize, text, byteCount, size, &found);
  } else if (draw) {
    if (wide) ToWide(TableOf(record), text, byteCount, wide, capacity);
    kit::DotFontSet_MeasureWide(draw->dotFonts, pixelSize, wide, size, &found);
  }
  if (font) *font = found;
  return found;
}

// The DIB section of the context's current bitmap, when it has one.
bool SectionOf(HDC dc, DIBSECTION* section) {
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  // GetObject fills a whole DIBSECTION only for a DIB section; other bitmaps report the smaller
  // BITMAP size and are refused.
  return bitmap && GetObject(bitmap, sizeof(DIBSECTION), section) == sizeof(DIBSECTION) &&
         section->dsBm.bmBitsPixel != 0;
}

bool Empty(const char* text, int32_t byteCount) { return !text || byteCount == 0 || !text[0]; }

}  // namespace

TextOut* TextOut_Create(MapEngine* engine) {
  auto* record = kit::Zeroed<TextOut>();
  if (record) record->engine = engine;
  return record;
}

void TextOut_Destroy(TextOut* record) { std::free(record); }

int32_t TextOut_Stub(MapEngine*, intptr_t) { return 0; }

int32_t TextOut_MeasureAnsi(MapEngine* engine, HDC, const char* text, int32_t byteCount,
                            SIZE* size, int32_t pixelSize) {
  if (!size) return 0;
  *size = SIZE{0, 0};
  TextOut* record = RecordOf(engine);
  if (!record || !text) return 0;
  WCHAR wide[kMeasureText] = {0};
  if (DotFontRunIn(record, pixelSize, text, byteCount, size, nullptr, wide, kMeasureText)) return 1;
  *size = SIZE{0, 0};
  // `byteCount` bounds only the dot-font attempt; the fallback converts again, up to the zero.
  ToWide(TableOf(record), text, -1, wide, kMeasureText);
  const DrawState* draw = DrawOf(record);
  return kit::Font_Measure(draw ? draw->fontEngine : nullptr, pixelSize, 0.0f, wide, -1, size);
}

int32_t TextOut_DrawAnsi(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                         RECT* rect, UINT flags, int32_t pixelSize, COLORREF colour,
                         intptr_t extra) {
  return TextOut_Draw(engine ? engine->textOut : nullptr, dc, text, byteCount, rect, flags,
                      pixelSize, colour, extra);
}

int32_t TextOut_Draw(TextOut* record, HDC dc, const char* text, int32_t byteCount, RECT* rect,
                     UINT flags, int32_t pixelSize, COLORREF colour, intptr_t extra) {
  if (!record || Empty(text, byteCount)) return 0;
  WCHAR wide[kDrawText] = {0};
  DotFont* font = nullptr;
  DIBSECTION section;
  // The font lookup comes before the context test, so `wide` may be filled even when the context
  // turns out to have no DIB section.
  if (pixelSize > 0 &&
      DotFontRunIn(record, pixelSize, text, byteCount, nullptr, &font, wide, kDrawText) &&
      SectionOf(dc, &section)) {
    int32_t drawn = font->drawHook(font, &section, text, byteCount, wide, rect, flags, colour, extra);
    // A hook result of 0 lets the TrueType path try.
    if (drawn) return drawn;
  }
  // Still empty for GBK text or a size of 0 or less; otherwise the lookup has already converted
  // it.
  if (!wide[0]) ToWide(TableOf(record), text, byteCount, wide, kDrawText);
  return TextOut_DrawWide(record, pixelSize, 0.0f, colour, extra, dc, wide, 0, rect, flags);
}

int32_t TextOut_DrawWide(TextOut* record, int32_t pixelSize, float angle, COLORREF colour,
                         intptr_t extra, HDC dc, const WCHAR* text, intptr_t, RECT* rect,
                         UINT flags) {
  const DrawState* draw = DrawOf(record);
  if (!draw || !text) return 0;
  // The reordering writes into its argument, so it gets a copy. The buffer stands outside the
  // block because `text` may point into it until Font_DrawText returns.
  WCHAR ordered[kDrawText];
  if (draw->codePage == kit::kCodePageArabic) {
    CopyCut(text, -1, ordered, kDrawText);
    text = kit::CodePage_ReorderRtl(ordered);
  }
  DIBSECTION section;
  if (!SectionOf(dc, &section)) return -1;
  return kit::Font_DrawText(draw->fontEngine, pixelSize, angle, colour, extra, &section, text, -1,
                            rect, flags);
}

BOOL TextOut_ExtTextOutWide(TextOut* record, HDC dc, int32_t x, int32_t y, UINT options,
                            const RECT* clip, const WCHAR* text, UINT count, const int* spacing) {
  // ExtTextOutW accepts null text, for instance to fill the clip rectangle with ETO_OPAQUE.
  if (!text) return ExtTextOutW(dc, x, y, options, clip, text, count, spacing);
  WCHAR copy[kSystemText];
  UINT n = CopyCut(text, count, copy, kSystemText);
  if (CodePageOf(record) == kit::kCodePageArabic) kit::CodePage_ReorderRtl(copy);
  // `n` replaces `count`: a 200-unit text is cut to 127, and a zero inside it ends it sooner.
  return ExtTextOutW(dc, x, y, options, clip, copy, n, spacing);
}

DotFont* TextOut_DotFontRun(TextOut* record, int32_t pixelSize, const char* text,
                            int32_t byteCount, SIZE* size, DotFont** font, WCHAR* wide) {
  return DotFontRunIn(record, pixelSize, text, byteCount, size, font, wide, kDrawText);
}

int32_t TextOut_DrawWideHook(TextOut* record, HDC dc, const WCHAR* text, intptr_t unused,
                             RECT* rect, UINT flags) {
  return TextOut_DrawWide(record, kTrueTypeHookPixels, 0.0f, GetTextColor(dc), 0, dc, text, unused,
                          rect, flags);
}
