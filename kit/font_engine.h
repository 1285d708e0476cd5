// TrueType text over FreeType. A FontEngine holds one face opened on the
// bytes of a font file, mapped read-only where the package reader's file
// allows (so a 5 MB Chinese face costs no heap, and its pages are the ones
// every other reader of the file maps, the platform's text layer among
// them), else read whole through the package reader; and draws
// UTF-16 text into 16-bit DIB sections at any pixel size and rotation, or
// measures it. Characters the face lacks come from the fallback font (the
// font's path followed by "a"), which stays open from its first use; its
// glyphs are rendered on demand and kept in a 32-entry cache.
//
// The face's own glyphs are kept too, by character, size and angle: what
// measuring needs and the rendered bitmap, so a label measured and then
// drawn, and drawn again the next frame, loads each glyph once. That cache
// holds up to kFaceGlyphCacheSize glyphs and starts again when full.
//
// Measuring and drawing may come from several threads: the face slot's
// in-use flag serialises them, and the caches and the fallback are touched
// only while it is held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kit {

constexpr int kFontPathSize = 128;  // the path text, its zero included
constexpr int kGlyphCacheSize = 32;
constexpr size_t kFaceGlyphCacheSize = 4096;
constexpr int32_t kFontMinPixels = 1;
constexpr int32_t kFontMaxPixels = 1024;
constexpr int32_t kFontStartPixels = 16;

// Flags of Font_DrawText; other bits are ignored.
constexpr UINT kFontCentre = 1;
constexpr UINT kFontRight = 2;  // only without kFontCentre
constexpr UINT kFontMiddle = 4;

// One FreeType face with the size and rotation last set on it.
struct FontFace {
  FT_LibraryRec_* library;
  FT_FaceRec_* face;  // null when the font could not be read
  int32_t pixelSize;  // 0 until set
  float angle;        // radians; -1.0 until the first transform
  int32_t inUse;      // busy flag (kit/busy.h)
  uint8_t* fontData;  // the file's bytes the face reads, when read into the heap; freed after the face
  void* fontView;     // the mapped view holding them, when mapped; unmapped after the face
};

struct GlyphCacheEntry {
  uint16_t age;  // insertions since this glyph came in
  uint16_t code;
  float angle;
  uint8_t* bitmap;  // null when empty
  int16_t pixelSize;
  int16_t width;  // pixels
  int16_t rows;
  int16_t left;   // horizontal bearing in pixels
  int16_t top;    // rows from the text's top to the bitmap's
  int16_t pitch;  // bytes of a one-bit row
  int32_t pixelMode;  // kGlyphMono: rows x pitch bytes; else rows x width coverage bytes
};

constexpr int32_t kGlyphMono = 1;
constexpr int32_t kGlyphGray = 2;

// The fallback font, opened at the first character the main face lacks.
struct FontFallback {
  FontFace slot;  // its in-use flag is not used
  int32_t state;  // 0 not tried yet, 1 open, -1 missing
};

struct FaceGlyphCache;  // the face's glyphs, inside the engine

struct FontEngine {
  FontFace* face;
  char path[kFontPathSize];  // empty when the path did not fit: no fallback then
  GlyphCacheEntry* cache;    // kGlyphCacheSize entries
  FontFallback* fallback;
  FaceGlyphCache* faceGlyphs;
};

// Opens the font an ArchivePath names (a plain file, or a package, a comma
// and an entry). A font that cannot be read gives an engine without a face,
// which draws nothing and measures zero; a font FreeType refuses gives null.
// A new engine stands at 16 pixels, unrotated.
FontEngine* Font_Open(const char* path);
// Releases everything the engine holds; null is ignored.
void Font_Close(FontEngine* engine);

// Width and height in pixels of `count` units of text (count < 0: up to
// the zero). Returns 1; 0 with {0, 0} for an empty text, a face-less engine
// or a size outside 1..1024; 0 for a null engine, text or output. A NaN or
// infinite angle counts as 0.
int32_t Font_Measure(FontEngine* engine, int32_t pixelSize, float angle, const WCHAR* text,
                     int32_t count, SIZE* size);
// Draws into the 16-bit bitmap a DIBSECTION describes (rows top-down from
// its bits), inside the rectangle {left, top, right, bottom} (right and
// bottom drawn too) and the bitmap. Returns 1, or 0 when nothing could be
// drawn: null arguments, an empty text, a section that is not a 16-bit one,
// a face-less engine or a size outside 1..1024.
int32_t Font_DrawText(FontEngine* engine, int32_t pixelSize, float angle, COLORREF colour,
                      intptr_t unused, const DIBSECTION* target, const WCHAR* text,
                      int32_t count, const RECT* rect, UINT flags);

// The steps inside. Font_SetSizeAngle sets FreeType's size and transform
// when they differ from the slot's; false when FreeType refuses the size.
bool Font_SetSizeAngle(FontFace* slot, int32_t pixelSize, float angle);
// Waits (1 ms polls) until the slot is free and takes it.
FontFace* Font_AcquireFace(FontEngine* engine);
void Font_ReleaseFace(FontEngine* engine);
// The cache entry of a fallback glyph, rendered on a miss; null when the
// engine has no cache. The entry holds no bitmap when the fallback lacks
// the glyph.
GlyphCacheEntry* Font_CachedGlyph(FontEngine* engine, uint16_t code, int32_t pixelSize,
                                  float angle);

// Control codes 48 to 51 of the base API hand these out.
typedef void (*FontCloseFn)(FontEngine* engine);
typedef FontEngine* (*FontOpenFn)(const char* path);
typedef int32_t (*FontMeasureFn)(FontEngine* engine, int32_t pixelSize, float angle,
                                 const WCHAR* text, int32_t count, SIZE* size);
typedef int32_t (*FontDrawTextFn)(FontEngine* engine, int32_t pixelSize, float angle,
                                  COLORREF colour, intptr_t unused, const DIBSECTION* target,
                                  const WCHAR* text, int32_t count, const RECT* rect, UINT flags);

}  // namespace kit
