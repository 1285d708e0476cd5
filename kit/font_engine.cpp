#include "kit/font_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "kit/busy.h"
#include "kit/draw_surface.h"
#include "kit/glyph_bits.h"
#include "kit/pkg.h"
#include "platform/freetype_calls.h"

namespace kit {

namespace {

// FreeType's calls, bound the first time a font opens (null only when
// FreeType cannot be loaded: then no font opens).
const PlatformFreeType* FreeType() { return Platform_FreeType(nullptr); }

constexpr DWORD kFacePollMs = 1;
constexpr WCHAR kSpace = 32;
constexpr FT_Pos kOnePixel = 64;

float SaneAngle(float angle) { return std::isfinite(angle) ? angle : 0.0f; }

bool SizeInRange(int32_t pixelSize) {
  return pixelSize >= kFontMinPixels && pixelSize <= kFontMaxPixels;
}

int32_t TextLength(const WCHAR* text, int32_t count) {
  if (count >= 0) return count;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The whole entry an ArchivePath names, in a new buffer; null when it cannot
// be read.
uint8_t* ReadWhole(const char* path, FT_Long* size) {
  *size = 0;
  PkgArchive* archive = path ? Pkg_Open(nullptr, path, "rb") : nullptr;
  if (!archive) return nullptr;
  uint8_t* data = nullptr;
  if (archive->current >= 0) {
    uint32_t bytes = archive->entries[archive->current].size;
    if (bytes > 0 && bytes <= INT32_MAX) data = static_cast<uint8_t*>(std::malloc(bytes));
    if (data && Pkg_Read(archive, nullptr, -1, data, static_cast<int32_t>(bytes)) ==
                    static_cast<int32_t>(bytes)) {
      *size = static_cast<FT_Long>(bytes);
    } else {
      std::free(data);
      data = nullptr;
    }
  }
  Pkg_Close(archive);
  return data;
}

// The whole entry an ArchivePath names, mapped read-only: *view receives the
// view to unmap; null when the entry cannot be mapped.
const uint8_t* MapWhole(const char* path, FT_Long* size, void** view) {
  *size = 0;
  *view = nullptr;
  PkgArchive* archive = path ? Pkg_Open(nullptr, path, "rb") : nullptr;
  if (!archive) return nullptr;
  const uint8_t* data = nullptr;
  if (archive->current >= 0 && archive->file != INVALID_HANDLE_VALUE) {
    const PkgEntry& e = archive->entries[archive->current];
    const uint64_t start = e.offset - e.offset % MAPPING_GRANULARITY;
    const uint64_t lead = e.offset - start;
    HANDLE mapping = e.size > 0 && e.size <= INT32_MAX
                         ? CreateFileMappingW(archive->file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                         : nullptr;
    if (mapping) {
      *view = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                            static_cast<DWORD>(start), static_cast<size_t>(lead + e.size));
      CloseHandle(mapping);
    }
    if (*view) {
      data = static_cast<const uint8_t*>(*view) + lead;
      *size = static_cast<FT_Long>(e.size);
    }
  }
  Pkg_Close(archive);
  return data;
}

// A library and, when the font reads, its face at 16 pixels, unrotated.
// False when FreeType has no library or refuses the font's bytes.
bool OpenSlot(FontFace* slot, const char* path) {
  const PlatformFreeType* ft = FreeType();
  if (!ft || ft->Init_FreeType(&slot->library) != 0) {
    slot->library = nullptr;
    return false;
  }
  FT_Long size = 0;
  void* view = nullptr;
  uint8_t* data = nullptr;
  const uint8_t* bytes = MapWhole(path, &size, &view);
  if (!bytes) bytes = data = ReadWhole(path, &size);
  if (bytes && FreeType()->New_Memory_Face(slot->library, bytes, size, 0, &slot->face) != 0) {
    slot->face = nullptr;
    std::free(data);
    if (view) UnmapViewOfFile(view);
    return false;
  }
  slot->fontData = data;
  slot->fontView = view;
  slot->angle = -1.0f;
  slot->pixelSize = 0;
  Font_SetSizeAngle(slot, kFontStartPixels, 0.0f);
  return true;
}

void CloseSlot(FontFace* slot) {
  if (slot->face) FreeType()->Done_Face(slot->face);
  std::free(slot->fontData);
  if (slot->fontView) UnmapViewOfFile(slot->fontView);
  if (slot->library) FreeType()->Done_FreeType(slot->library);
  slot->face = nullptr;
  slot->fontData = nullptr;
  slot->fontView = nullptr;
  slot->library = nullptr;
}

void ClearEntry(GlyphCacheEntry* e) {
  std::free(e->bitmap);
  *e = GlyphCacheEntry{};
}

// Rows from the text's top to a glyph's first row.
int32_t TopOffset(FT_Face face, FT_Pos bearingY) {
  const FT_Size_Metrics& m = face->size->metrics;
  int32_t t = static_cast<int32_t>((m.ascender >> 6) - (bearingY >> 6));
  int32_t d = static_cast<int32_t>((m.max_advance >> 6) - m.y_ppem);
  return t > d ? t - d : t;
}

// The fallback face, opened on first use and kept.
FontFace* FallbackFace(FontEngine* engine) {
  FontFallback* fb = engine->fallback;
  if (!fb || !engine->path[0]) return nullptr;
  if (fb->state == 0) {
    char path[kFontPathSize + 1];
    std::memcpy(path, engine->path, kFontPathSize);
    size_t n = strnlen(path, kFontPathSize - 1);
    path[n] = 'a';
    path[n + 1] = '\0';
    bool open = OpenSlot(&fb->slot, path) && fb->slot.face;
    if (!open) CloseSlot(&fb->slot);
    fb->state = open ? 1 : -1;
  }
  return fb->state == 1 ? &fb->slot : nullptr;
}

// The entry to fill on a miss: the first without a bitmap, else the one
// inserted longest ago (the first of equals).
GlyphCacheEntry* VictimOf(GlyphCacheEntry* cache) {
  GlyphCacheEntry* oldest = &cache[0];
  for (int i = 0; i < kGlyphCacheSize; ++i) {
    if (!cache[i].bitmap) return &cache[i];
    if (cache[i].age > oldest->age) oldest = &cache[i];
  }
  return oldest;
}

// Copies a rendered glyph into the entry as it stores it.
bool StoreBitmap(GlyphCacheEntry* e, const GlyphBits& bits) {
  int32_t rowBytes = bits.RowBytes();
  auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rowBytes) * bits.rows));
  if (!copy) return false;
  for (int32_t y = 0; y < bits.rows; ++y) {
    std::memcpy(copy + static_cast<size_t>(y) * rowBytes, bits.Row(y), static_cast<size_t>(rowBytes));
  }
  e->bitmap = copy;
  e->width = static_cast<int16_t>(bits.width);
  e->rows = static_cast<int16_t>(bits.rows);
  e->pitch = static_cast<int16_t>(bits.mono ? rowBytes : bits.width);
  e->pixelMode = bits.mono ? kGlyphMono : kGlyphGray;
  return true;
}

// A glyph of a face rendered to a bitmap glyph, with the metrics of its
// loaded slot; empty when the face lacks it or it does not render.
struct Rendered {
  FT_Glyph glyph = nullptr;
  FT_Glyph_Metrics metrics{};
  GlyphBits bits;
  ~Rendered() {
    if (glyph) FreeType()->Done_Glyph(glyph);
  }
  bool Render(FT_Face face, FT_UInt index) {
    if (index == 0 || FreeType()->Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    metrics = face->glyph->metrics;
    if (FreeType()->Get_Glyph(face->glyph, &glyph) != 0) {
      glyph = nullptr;
      return false;
    }
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FreeType()->Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
      return false;
    }
    return GlyphBits_Read(reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap, &bits);
  }
};

}  // namespace

// One glyph of the face at a size and angle: what measuring and drawing
// take from FreeType, kept so neither loads it again.
struct FaceGlyph {
  bool loaded = false;         // it has an index and FT_Load_Glyph took it
  int64_t measured = -1;       // the measured advance; -1 sends measuring to the fallback
  bool rendered = false;       // it rendered to a readable bitmap
  int64_t bearing = 0;         // horizontal bearing in whole pixels
  int64_t top = 0;             // rows from the text's top to the bitmap's
  int32_t width = 0, rows = 0;
  bool mono = false;
  std::vector<uint8_t> bits;   // rows of RowBytes() bytes

  GlyphBits Bits() const {
    GlyphBits g;
    g.top = bits.data();
    g.width = width;
    g.rows = rows;
    g.mono = mono;
    g.step = g.RowBytes();
    return g;
  }
};

struct FaceGlyphCache {
  std::unordered_map<uint64_t, FaceGlyph> glyphs;
};

namespace {

// The cache key: character, size and the angle's bits (0 and -0 alike).
uint64_t FaceGlyphKey(WCHAR c, int32_t pixelSize, float angle) {
  if (angle == 0.0f) angle = 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &angle, sizeof bits);
  return uint64_t{c} | (uint64_t(static_cast<uint32_t>(pixelSize) & 0xFFFF) << 16) |
         (uint64_t{bits} << 32);
}

// Loads and renders a glyph of the face (the slot held and set) as drawing
// and measuring see it.
void LoadFaceGlyph(FT_Face face, WCHAR c, FaceGlyph* g) {
  const FT_UInt index = FreeType()->Get_Char_Index(face, c);
  Rendered r;
  if (index == 0) return;
  if (FreeType()->Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return;
  g->loaded = true;
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  if (m.width >= kOnePixel) g->measured = (m.width >> 6) + (m.horiBearingX >> 6);
  if (!r.Render(face, index)) return;
  g->rendered = true;
  g->bearing = r.metrics.horiBearingX >> 6;
  g->top = TopOffset(face, r.metrics.horiBearingY);
  g->width = r.bits.width;
  g->rows = r.bits.rows;
  g->mono = r.bits.mono;
  if (r.bits.Empty()) return;
  const int32_t rowBytes = r.bits.RowBytes();
  g->bits.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(r.bits.rows));
  for (int32_t y = 0; y < r.bits.rows; ++y)
    std::memcpy(g->bits.data() + static_cast<size_t>(y) * rowBytes, r.bits.Row(y),
                static_cast<size_t>(rowBytes));
}

// The face's glyph of a character at the slot's size and angle, from the
// cache or loaded into it; loaded into `scratch` when the cache cannot hold it.
const FaceGlyph& FaceGlyphOf(FontEngine* engine, FT_Face face, WCHAR c, int32_t pixelSize,
                             float angle, FaceGlyph* scratch) {
  FaceGlyphCache* cache = engine->faceGlyphs;
  if (cache) {
    const uint64_t key = FaceGlyphKey(c, pixelSize, angle);
    auto found = cache->glyphs.find(key);
    if (found != cache->glyphs.end()) return found->second;
    try {
      if (cache->glyphs.size() >= kFaceGlyphCacheSize) cache->glyphs.clear();
      FaceGlyph& g = cache->glyphs[key];
      LoadFaceGlyph(face, c, &g);
      return g;
    } catch (const std::bad_alloc&) {
      cache->glyphs.clear();
    }
  }
  *scratch = FaceGlyph{};
  try {
    LoadFaceGlyph(face, c, scratch);
  } catch (const std::bad_alloc&) {
    *scratch = FaceGlyph{};
  }
  return *scratch;
}

void FillEntry(GlyphCacheEntry* e, FontFace* fallback, uint16_t code, GlyphCacheEntry* cache) {
  FT_Face face = fallback->face;
  Rendered r;
  if (!r.Render(face, FreeType()->Get_Char_Index(face, code)) || r.bits.Empty()) return;
  if (!StoreBitmap(e, r.bits)) return;
  e->left = static_cast<int16_t>(r.metrics.horiBearingX >> 6);
  e->top = static_cast<int16_t>(TopOffset(face, r.metrics.horiBearingY));
  for (int i = 0; i < kGlyphCacheSize; ++i) {
    if (cache[i].bitmap) ++cache[i].age;
  }
}

// The 16-bit rows of a section and the inclusive clip box of a rectangle.
struct Canvas {
  uint16_t* bits;
  int64_t rowLength;
  int64_t left, top, right, bottom;
  uint16_t colour;
  PixelBlendFn blend;
};

bool MakeCanvas(const DIBSECTION* section, const RECT* rect, COLORREF colour, Canvas* c) {
  const BITMAP& bm = section->dsBm;
  if (bm.bmBitsPixel != 16 || !bm.bmBits || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
      bm.bmWidthBytes / 2 < bm.bmWidth) {
    return false;
  }
  PixelFromColourFn fromColour;
  Gfx_PixelOps(section->dsBitfields, &fromColour, nullptr, &c->blend, kAlphaOpaque);
  c->bits = static_cast<uint16_t*>(bm.bmBits);
  c->rowLength = bm.bmWidthBytes / 2;
  c->left = std::max<int64_t>(rect->left, 0);
  c->top = std::max<int64_t>(rect->top, 0);
  c->right = std::min<int64_t>(rect->right, bm.bmWidth - 1);
  c->bottom = std::min<int64_t>(rect->bottom, bm.bmHeight - 1);
  c->colour = fromColour(colour);
  return true;
}

void BlendGlyph(const GlyphBits& g, int64_t x, int64_t y, const Canvas& c) {
  int64_t y0 = std::max<int64_t>(0, c.top - y), y1 = std::min<int64_t>(g.rows, c.bottom - y + 1);
  int64_t x0 = std::max<int64_t>(0, c.left - x), x1 = std::min<int64_t>(g.width, c.right - x + 1);
  for (int64_t gy = y0; gy < y1; ++gy) {
    const uint8_t* row = g.Row(static_cast<int32_t>(gy));
    uint16_t* out = c.bits + (y + gy) * c.rowLength;
    for (int64_t gx = x0; gx < x1; ++gx) {
      uint8_t cover = g.At(row, static_cast<int32_t>(gx));
      uint16_t& pixel = out[x + gx];
      if (cover == 255) {
        pixel = c.colour;
      } else if (cover != 0) {
        pixel = c.blend(c.colour, pixel, cover);
      }
    }
  }
}

GlyphBits BitsOf(const GlyphCacheEntry& e) {
  GlyphBits g;
  g.top = e.bitmap;
  g.width = e.width;
  g.rows = e.rows;
  g.mono = e.pixelMode == kGlyphMono;
  g.step = e.pitch;
  return g;
}

// The advance Font_Measure gives one character; the slot is held and set.
int64_t MeasureAdvance(FontEngine* engine, FT_Face face, WCHAR c, int32_t pixelSize, float angle) {
  if (c == kSpace) return face->size->metrics.y_ppem / 2;
  FaceGlyph scratch;
  const FaceGlyph& g = FaceGlyphOf(engine, face, c, pixelSize, angle, &scratch);
  if (g.measured >= 0) return g.measured;
  const GlyphCacheEntry* e = Font_CachedGlyph(engine, c, pixelSize, angle);
  return e && e->bitmap ? e->left + e->width : 0;
}

int64_t MeasureHeld(FontEngine* engine, FT_Face face, const WCHAR* text, int32_t n,
                    int32_t pixelSize, float angle) {
  int64_t width = 0;
  for (int32_t i = 0; i < n; ++i) width += MeasureAdvance(engine, face, text[i], pixelSize, angle);
  return width;
}

// Takes the slot at the size and angle, when the engine can draw at them.
FontFace* TakeAt(FontEngine* engine, int32_t pixelSize, float angle) {
  if (!engine->face || !engine->face->face || !SizeInRange(pixelSize)) return nullptr;
  FontFace* slot = Font_AcquireFace(engine);
  if (Font_SetSizeAngle(slot, pixelSize, angle)) return slot;
  Font_ReleaseFace(engine);
  return nullptr;
}

// Draws one character at pen position a (from the rectangle's left) and
// moves the pen on.
void DrawChar(FontEngine* engine, FT_Face face, WCHAR c, int32_t pixelSize, float angle,
              int64_t originX, int64_t originY, const Canvas& canvas, int64_t* a) {
  if (c == kSpace) {
    *a += face->size->metrics.y_ppem / 2;
    return;
  }
  {
    FaceGlyph scratch;
    const FaceGlyph& g = FaceGlyphOf(engine, face, c, pixelSize, angle, &scratch);
    if (g.rendered) {
      if (g.width > 0 && g.rows > 0) {
        BlendGlyph(g.Bits(), originX + *a + g.bearing, originY + g.top, canvas);
        *a += g.bearing + g.width;
        return;
      }
      *a += g.bearing + g.width;
    }
  }
  const GlyphCacheEntry* e = Font_CachedGlyph(engine, c, pixelSize, angle);
  if (!e || !e->bitmap) return;
  BlendGlyph(BitsOf(*e), originX + *a, originY + e->top, canvas);
  *a += e->left + e->width;
}

}  // namespace

FontEngine* Font_Open(const char* path) {
  auto* engine = static_cast<FontEngine*>(std::calloc(1, sizeof(FontEngine)));
  if (!engine) return nullptr;
  engine->face = static_cast<FontFace*>(std::calloc(1, sizeof(FontFace)));
  engine->cache = static_cast<GlyphCacheEntry*>(std::calloc(kGlyphCacheSize, sizeof(GlyphCacheEntry)));
  engine->fallback = static_cast<FontFallback*>(std::calloc(1, sizeof(FontFallback)));
  engine->faceGlyphs = new (std::nothrow) FaceGlyphCache();
  if (!engine->face || !engine->cache || !engine->fallback || !engine->faceGlyphs ||
      !OpenSlot(engine->face, path)) {
    Font_Close(engine);
    return nullptr;
  }
  if (path && std::strlen(path) < kFontPathSize) std::strcpy(engine->path, path);
  return engine;
}

void Font_Close(FontEngine* engine) {
  if (!engine) return;
  if (engine->face) {
    Font_AcquireFace(engine);  // let a drawing in progress finish
    CloseSlot(engine->face);
    std::free(engine->face);
  }
  if (engine->cache) {
    for (int i = 0; i < kGlyphCacheSize; ++i) std::free(engine->cache[i].bitmap);
    std::free(engine->cache);
  }
  if (engine->fallback) {
    CloseSlot(&engine->fallback->slot);
    std::free(engine->fallback);
  }
  delete engine->faceGlyphs;
  std::free(engine);
}

bool Font_SetSizeAngle(FontFace* slot, int32_t pixelSize, float angle) {
  if (!slot || !slot->face) return false;
  angle = SaneAngle(angle);
  if (pixelSize != slot->pixelSize) {
    if (FreeType()->Set_Pixel_Sizes(slot->face, static_cast<FT_UInt>(pixelSize),
                           static_cast<FT_UInt>(pixelSize)) != 0) {
      slot->pixelSize = 0;
      return false;
    }
    slot->pixelSize = pixelSize;
  }
  if (angle != slot->angle) {
    double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::trunc(c * 65536.0));
    m.xy = static_cast<FT_Fixed>(std::trunc(-s * 65536.0));
    m.yx = static_cast<FT_Fixed>(std::trunc(s * 65536.0));
    m.yy = static_cast<FT_Fixed>(std::trunc(c * 65536.0));
    FreeType()->Set_Transform(slot->face, &m, nullptr);
    slot->angle = angle;
  }
  return true;
}

FontFace* Font_AcquireFace(FontEngine* engine) {
  Busy_Enter(&engine->face->inUse, kFacePollMs);
  return engine->face;
}

void Font_ReleaseFace(FontEngine* engine) { Busy_Leave(&engine->face->inUse); }

GlyphCacheEntry* Font_CachedGlyph(FontEngine* engine, uint16_t code, int32_t pixelSize,
                                  float angle) {
  GlyphCacheEntry* cache = engine->cache;
  if (!cache) return nullptr;
  angle = SaneAngle(angle);
  for (int i = 0; i < kGlyphCacheSize; ++i) {
    GlyphCacheEntry& e = cache[i];
    if (e.code == code && e.pixelSize == pixelSize && e.angle == angle) return &e;
  }
  GlyphCacheEntry* e = VictimOf(cache);
  ClearEntry(e);
  e->code = code;
  e->pixelSize = static_cast<int16_t>(pixelSize);
  e->angle = angle;
  FontFace* fallback = FallbackFace(engine);
  if (fallback && Font_SetSizeAngle(fallback, pixelSize, angle)) FillEntry(e, fallback, code, cache);
  return e;
}

int32_t Font_Measure(FontEngine* engine, int32_t pixelSize, float angle, const WCHAR* text,
                     int32_t count, SIZE* size) {
  if (!engine || !text || !size) return 0;
  *size = SIZE{0, 0};
  int32_t n = TextLength(text, count);
  if (n == 0) return 0;
  angle = SaneAngle(angle);
  FontFace* slot = TakeAt(engine, pixelSize, angle);
  if (!slot) return 0;
  FT_Face face = slot->face;
  int64_t width = MeasureHeld(engine, face, text, n, pixelSize, angle);
  size->cx = static_cast<LONG>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
  size->cy = static_cast<LONG>(face->size->metrics.height >> 6);
  Font_ReleaseFace(engine);
  return 1;
}

int32_t Font_DrawText(FontEngine* engine, int32_t pixelSize, float angle, COLORREF colour,
                      intptr_t, const DIBSECTION* target, const WCHAR* text, int32_t count,
                      const RECT* rect, UINT flags) {
  if (!engine || !target || !text || !rect) return 0;
  int32_t n = TextLength(text, count);
  Canvas canvas;
  if (n == 0 || !MakeCanvas(target, rect, colour, &canvas)) return 0;
  angle = SaneAngle(angle);
  FontFace* slot = TakeAt(engine, pixelSize, angle);
  if (!slot) return 0;
  FT_Face face = slot->face;
  int64_t yppem = face->size->metrics.y_ppem;
  int64_t vertical = (flags & kFontMiddle) ? (int64_t{rect->bottom} - rect->top - yppem + 1) / 2 : 0;
  int64_t a = 0;
  if (flags & (kFontCentre | kFontRight)) {
    int64_t spare = int64_t{rect->right} - rect->left - MeasureHeld(engine, face, text, n, pixelSize, angle);
    a = (flags & kFontCentre) ? std::max<int64_t>(spare / 2, 0) : spare;
  }
  for (int32_t i = 0; i < n; ++i) {
    DrawChar(engine, face, text[i], pixelSize, angle, rect->left, rect->top + vertical, canvas, &a);
  }
  Font_ReleaseFace(engine);
  return 1;
}

}  // namespace kit
