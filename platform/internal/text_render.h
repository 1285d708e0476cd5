// Lines of text measured and drawn with the faces of a logical font: pen
// advances are FreeType's hinted advances in whole pixels (or the caller's
// spacing), glyphs are rendered with 8-bit coverage (one-bit and 8-bit
// bitmaps are read; other kinds are left out) and blended into the target in
// the text colour. A line's origin is the top-left corner of its cell; with
// an angle the line turns about that corner, counter-clockwise.
//
// A watcher may be handed each line's glyphs as they are laid out.
//
// Advances and rendered glyphs are kept (kept_glyphs.h), so text measured
// and then drawn, or drawn again at the same place, loads each glyph once.
// Internal to the platform library; callers hold the text lock.
//
// Threads: any; the caller holds the text lock (text::Lock(), font_faces.h)
// while it measures or renders.
#pragma once

#include <cstdint>

#include "platform/internal/font_faces.h"
#include "platform/internal/gdi_object.h"
#include "platform/win_text.h"

namespace platform::text {

struct LineMetrics {
  int32_t ascent = 0;   // pixels above the baseline
  int32_t descent = 0;  // pixels below it
  int32_t Height() const { return ascent + descent; }
};

LineMetrics MetricsOf(const FaceChoice& faces);
// Pen advance of one character in pixels.
int32_t AdvanceOf(const FaceChoice& faces, char16_t c);
// Sum of the advances of n characters.
int64_t WidthOf(const FaceChoice& faces, const char16_t* text, size_t n);

// Draws n characters with the line's origin at (x, y) in bitmap coordinates,
// within the target's clip; `spacing` (n advances) replaces the glyphs' own.
void DrawLine(const FaceChoice& faces, const gdi::Target& target, int64_t x, int64_t y,
              const char16_t* text, size_t n, const int* spacing, COLORREF colour);

// The watcher of laid-out glyphs (Platform_SetGlyphSink); null for none.
void SetGlyphSink(PlatformGlyphSinkFn sink, void* context);

}  // namespace platform::text
