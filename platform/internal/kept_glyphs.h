// The glyphs the text drawing keeps: pen advances and rendered bitmaps, by
// face, glyph, size, boldness and, for a drawn one, turn and sub-pixel
// offset, so that text measured and then drawn, or drawn again at the same
// place, loads each glyph once. Up to kKeptGlyphs of each, started again
// when full; the face table drops them all before it closes a face, whose
// glyphs are then no longer asked for.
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

struct KeptGlyphs {
  std::unordered_map<GlyphKey, int32_t, GlyphKeyHash> advances;
  std::unordered_map<GlyphKey, DrawnGlyph, GlyphKeyHash> drawn;
};

KeptGlyphs& Kept();

// Room for one more entry in a map of Kept(): it starts again when full.
template <class Map>
void MakeRoom(Map& map) {
  if (map.size() >= kKeptGlyphs) map.clear();
}

// Forgets every kept advance and glyph; called before faces close.
void ForgetGlyphs();

}  // namespace platform::text
