// The 9,332-byte StyleBlock of a map style: per-layer fills, lines, modes,
// scale limits, texts and icon codes, as a ".tx" file or a member of the map
// package holds it (the map's default style).
//
// The StyleBlock is outside data kept as its bytes; every value is read
// little-endian through the accessors below, which check the layer index
// (0-49) or class code against its table and read texts within their fields.
//
// Threads: a map's default block is read while the map opens; a view's
// block is loaded by the host's thread (style_load.h) and read by the
// view's render thread. The accessors only read; no busy word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/le_bytes.h"
#include "platform/win_types.h"

inline constexpr int kStyleLayers = 50;
inline constexpr int kStyleBlockSize = 9332;

// Byte offsets of the StyleBlock's tables; entry i of a table lies at
// offset + stride x i.
namespace style_at {
inline constexpr int kMaskFill = 0;  // 12 bytes, as an area fill entry
inline constexpr int kBackground = 4;
inline constexpr int kClearSwitch = 28;
inline constexpr int kAreaFill = 32;       // 12: kind, colour, tile
inline constexpr int kAreaOutline = 644;   // 16: colour first
inline constexpr int kAreaMode = 1432;     // 4
inline constexpr int kAreaClass = 2482;    // 12: label text
inline constexpr int kAreaScale = 3232;    // 4: float
inline constexpr int kRoadColour = 3536;   // 12: colour first
inline constexpr int kRoadLine = 4136;     // 16: width in metres, a word, colour
inline constexpr int kRoadMode = 4932;     // 4
inline constexpr int kRoadClass = 5982;    // 12
inline constexpr int kRoadScale = 6732;    // 4: float
inline constexpr int kRoadLabel = 6932;    // 2: int16
inline constexpr int kPointText = 7032;    // 4: colour
inline constexpr int kPointMode = 7232;    // 4
inline constexpr int kPointClass = 8282;   // 12
inline constexpr int kPointIcon = 8882;    // 3: up to two characters and a zero
inline constexpr int kPointScale = 9032;   // 4: float
inline constexpr int kPointSize = 9232;    // 2: int16 pixels
inline constexpr int kClassEntry = 12;
inline constexpr int kIconCode = 3;
}  // namespace style_at

struct StyleBlock {
  uint8_t bytes[kStyleBlockSize];
};
static_assert(sizeof(StyleBlock) == kStyleBlockSize);

// Area fill entries: kind 3 fills with tile `tile` of icon set "M1".
inline constexpr int32_t kFillPattern = 3;
struct AreaFill {
  int32_t kind;
  COLORREF colour;
  int32_t tile;
};

// The road line entry: width in metres and the fill colour.
struct RoadLine {
  int32_t widthMetres;
  int32_t word;
  COLORREF colour;
};

// Point text sizes are clamped to this range of pixels.
inline constexpr int32_t kStyleTextMin = 0;
inline constexpr int32_t kStyleTextMax = 64;

// Whether the bytes can be a style at all: every scale limit a number and
// every area mode one of the modes (0 to 99). Another member read in its
// place (a bitmap, a map member) fails this, and is not taken as a style.
bool Style_Plausible(const StyleBlock* s);

// Whole-block values.
AreaFill Style_MaskFill(const StyleBlock* s);
COLORREF Style_Background(const StyleBlock* s);
int32_t Style_ClearSwitch(const StyleBlock* s);

// Per-layer values. A layer index outside 0-49 gives the zero entry (mode
// 0, hidden; scale limit 0, never drawn; no colour 0; empty texts).
AreaFill Style_AreaFill(const StyleBlock* s, int layer);
COLORREF Style_AreaOutline(const StyleBlock* s, int layer);
int32_t Style_AreaMode(const StyleBlock* s, int layer);
float Style_AreaScale(const StyleBlock* s, int layer);
COLORREF Style_RoadColour(const StyleBlock* s, int layer);
RoadLine Style_RoadLine(const StyleBlock* s, int layer);
int32_t Style_RoadMode(const StyleBlock* s, int layer);
float Style_RoadScale(const StyleBlock* s, int layer);
int16_t Style_RoadLabel(const StyleBlock* s, int layer);
COLORREF Style_PointTextColour(const StyleBlock* s, int layer);
int32_t Style_PointMode(const StyleBlock* s, int layer);
float Style_PointScale(const StyleBlock* s, int layer);
// Clamped to kStyleTextMin..kStyleTextMax.
int32_t Style_PointTextSize(const StyleBlock* s, int layer);
// The icon code of a point layer: its 3-byte field up to its first zero.
std::string_view Style_PointIcon(const StyleBlock* s, int layer);

// The 12-byte class style entry of a class code (100-149, 200-249,
// 300-349), or null for any other code.
const char* Style_ClassEntry(const StyleBlock* s, int32_t classCode);
// Its label, up to the first zero or the entry's end; empty for a code
// without an entry.
std::string_view Style_ClassLabel(const StyleBlock* s, int32_t classCode);

// Writers of the values a running view changes; nothing for an index
// outside 0-49.
void Style_SetClearSwitch(StyleBlock* s, int32_t value);
void Style_SetAreaMode(StyleBlock* s, int layer, int32_t mode);
// The road writers are inline: a plug-in that restyles a view it cloned
// writes the view's block in place without linking the core.
inline void Style_SetRoadMode(StyleBlock* s, int layer, int32_t mode) {
  if (layer >= 0 && layer < kStyleLayers)
    kit::StoreLeU32(s->bytes + style_at::kRoadMode + 4 * layer, static_cast<uint32_t>(mode));
}
// A road layer's fill (its line entry's colour) and border colours.
inline void Style_SetRoadColours(StyleBlock* s, int layer, COLORREF fill, COLORREF border) {
  if (layer < 0 || layer >= kStyleLayers) return;
  constexpr int kLineStride = 16, kLineColourAt = 8, kColourStride = 12;
  kit::StoreLeU32(s->bytes + style_at::kRoadLine + kLineStride * layer + kLineColourAt, fill);
  kit::StoreLeU32(s->bytes + style_at::kRoadColour + kColourStride * layer, border);
}
void Style_SetAreaFill(StyleBlock* s, int layer, const AreaFill& fill);
