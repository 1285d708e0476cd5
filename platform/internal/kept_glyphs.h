// The glyphs the text drawing keeps: pen advances and rendered bitmaps, by
// face, glyph, size, boldness and, for a drawn one, turn and sub-pixel
// offset, so that text measured and then drawn, or drawn again at the same
// place, loads each glyph once. Up to kKeptGlyphs of each, started again
// when full; the face table drops them all before it closes a face, whose
// glyphs are then no longer asked for. Flat caches in front of them find
// the glyphs a frame draws again without the maps' lookups, and which face
// draws a character without asking FreeType.
// Internal to the platform library: text_render.cpp fills and reads them,
// font_faces.cpp forgets them.
//
// Threads: any; the caller holds the text lock (text::Lock(), font_faces.h).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/freetype_calls.h"

namespace platform::text {

constexpr size_t kKeptGlyphs = 4096;

// What a drawn glyph leaves: its advance and, when it loaded, its bitmap
// (rows top-down at a positive pitch) and where the bitmap sits.
struct DrawnGlyph {
  bool loaded = false;
  int32_t advance = 0;
  FT_Int left = 0, top = 0;
  FT_Bitmap bitmap{};  // buffer points into `bits`
  std::vector<uint8_t> bits;
};

// Key of a kept glyph: face, glyph, size, boldness, and for a drawn one the
// turn and the sub-pixel offset.
struct GlyphKey {
  FT_Face face;
  FT_UInt index;
  int32_t pixels;
  bool embolden;
  FT_Fixed xx, xy;
  FT_Pos dx, dy;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.face);
    for (uint64_t v : {uint64_t{k.index}, uint64_t(static_cast<uint32_t>(k.pixels)), uint64_t{k.embolden},
                       static_cast<uint64_t>(k.xx), static_cast<uint64_t>(k.xy),
                       static_cast<uint64_t>(k.dx), static_cast<uint64_t>(k.dy)})
      h = (h ^ v) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The face and glyph a character of a primary face draws with.
struct CharGlyph {
  FT_Face primary = nullptr;  // null: an empty slot
  char16_t c = 0;
  FT_Face face = nullptr;
  FT_UInt index = 0;
};

// Slots of the flat caches in front of the maps, a power of two: a label's
// characters and glyphs come back every frame, and one compare of a slot
// costs less than the map's bucket division and chain.
constexpr size_t kCharSlots = 1024;
constexpr size_t kFrontSlots = 1024;

struct KeptGlyphs {
  std::unordered_map<GlyphKey, int32_t, GlyphKeyHash> advances;
  std::unordered_map<GlyphKey, DrawnGlyph, GlyphKeyHash> drawn;
  // Direct-mapped by character and primary face: which face and glyph draw
  // it (the primary's, a fallback's, or the primary's missing glyph).
  CharGlyph chars[kCharSlots];
  // Direct-mapped by the key's hash: the last advance and drawn glyph found
  // or kept in each slot. The drawn ones point into `drawn`, whose elements
  // stay where they are until it is cleared, and are emptied with it.
  struct FrontAdvance {
    bool used = false;
    GlyphKey key{};
    int32_t advance = 0;
  };
  struct FrontDrawn {
    GlyphKey key{};
    const DrawnGlyph* glyph = nullptr;  // null: an empty slot
  };
  FrontAdvance advanceFront[kFrontSlots];
  FrontDrawn drawnFront[kFrontSlots];
};

KeptGlyphs& Kept();

// The kept advance of a key, or null.
const int32_t* FindAdvance(const GlyphKey& key);
// Keeps an advance; the map starts again when full.
void KeepAdvance(const GlyphKey& key, int32_t advance);
// The kept drawn glyph of a key, or null.
const DrawnGlyph* FindDrawn(const GlyphKey& key);
// Keeps a drawn glyph (moved in) and returns where it is kept; the map
// starts again when full. Null when it could not be kept.
const DrawnGlyph* KeepDrawn(const GlyphKey& key, DrawnGlyph&& glyph);

// Forgets every kept advance and glyph; called before faces close.
void ForgetGlyphs();
// Forgets which face draws each character: the faces were added to.
void ForgetCharacters();

}  // namespace platform::text
