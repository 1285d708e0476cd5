/*
 * Reads and writes typed values at fixed byte offsets in a style block. The per-layer functions
 * check the layer before an address is formed, so a bad index yields zeros or writes nothing
 * instead of reaching into a neighbouring table. Class codes are first split into a table and a
 * layer. Text results are views into the block's own bytes, so they last only as long as the block
 * and change with it.
 */
#include "core/map/style_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/le_bytes.h"

namespace {

bool LayerIn(int layer) { return layer >= 0 && layer < kStyleLayers; }

int32_t I32At(const StyleBlock* s, int at) { return kit::LoadLeI32(s->bytes + at); }

// Shifting an unsigned copy stores the low byte first on any host, as LoadLeI32 expects: 258
// becomes the bytes 2, 1, 0, 0.
void PutI32(StyleBlock* s, int at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s->bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

float F32At(const StyleBlock* s, int at) { return kit::LoadLeF32(s->bytes + at); }

// Word `word` of entry `layer` of a table; 0 for a layer outside the table.
int32_t TableI32(const StyleBlock* s, int table, int stride, int layer, int word = 0) {
  // The outline colour of area layer 2, for example, is read at 644 + 16 x 2 = 676.
  return LayerIn(layer) ? I32At(s, table + stride * layer + 4 * word) : 0;
}

float TableF32(const StyleBlock* s, int table, int layer) {
  return LayerIn(layer) ? F32At(s, table + 4 * layer) : 0.0f;
}

int16_t TableI16(const StyleBlock* s, int table, int layer) {
  // The cast restores the sign: a stored 0xFFFB becomes -5, not 65531.
  return LayerIn(layer) ? static_cast<int16_t>(kit::LoadLeU16(s->bytes + table + 2 * layer)) : 0;
}

AreaFill FillAt(const StyleBlock* s, int at) {
  return {I32At(s, at), static_cast<COLORREF>(I32At(s, at + 4)), I32At(s, at + 8)};
}

// The scan stops at the field's end when it meets no zero, so a label that fills its 12-byte entry
// gives 12 characters.
std::string_view TextIn(const uint8_t* field, size_t size) {
  const char* text = reinterpret_cast<const char*>(field);
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return {text, n};
}

}  // namespace

// The background colour at offset 4 is this entry's colour word, so both accessors read the same
// bytes.
AreaFill Style_MaskFill(const StyleBlock* s) { return FillAt(s, style_at::kMaskFill); }
COLORREF Style_Background(const StyleBlock* s) { return I32At(s, style_at::kBackground); }
int32_t Style_ClearSwitch(const StyleBlock* s) { return I32At(s, style_at::kClearSwitch); }

AreaFill Style_AreaFill(const StyleBlock* s, int layer) {
  if (!LayerIn(layer)) return {};
  return FillAt(s, style_at::kAreaFill + 12 * layer);
}
COLORREF Style_AreaOutline(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kAreaOutline, 16, layer);
}
bool Style_Plausible(const StyleBlock* s) {
  constexpr int32_t kAreaModeMax = 99;  // a units digit and a tens digit
  for (int layer = 0; layer < kStyleLayers; ++layer) {
    const int32_t mode = Style_AreaMode(s, layer);
    if (mode < 0 || mode > kAreaModeMax) return false;
    // Infinities are refused as well as NaN. Road and point modes are not examined, so a pass says
    // nothing about them.
    for (float limit : {Style_AreaScale(s, layer), Style_RoadScale(s, layer), Style_PointScale(s, layer)})
      if (!std::isfinite(limit)) return false;
  }
  return true;
}

int32_t Style_AreaMode(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kAreaMode, 4, layer);
}
float Style_AreaScale(const StyleBlock* s, int layer) {
  return TableF32(s, style_at::kAreaScale, layer);
}
COLORREF Style_RoadColour(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kRoadColour, 12, layer);
}
// Word 2 lies 8 bytes into the entry, where Style_SetRoadColours writes the fill: for layer 3 that
// is 4136 + 48 + 8 = 4192.
RoadLine Style_RoadLine(const StyleBlock* s, int layer) {
  return {TableI32(s, style_at::kRoadLine, 16, layer, 0),
          TableI32(s, style_at::kRoadLine, 16, layer, 1),
          static_cast<COLORREF>(TableI32(s, style_at::kRoadLine, 16, layer, 2))};
}
int32_t Style_RoadMode(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kRoadMode, 4, layer);
}
float Style_RoadScale(const StyleBlock* s, int layer) {
  return TableF32(s, style_at::kRoadScale, layer);
}
int16_t Style_RoadLabel(const StyleBlock* s, int layer) {
  return TableI16(s, style_at::kRoadLabel, layer);
}
COLORREF Style_PointTextColour(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kPointText, 4, layer);
}
int32_t Style_PointMode(const StyleBlock* s, int layer) {
  return TableI32(s, style_at::kPointMode, 4, layer);
}
float Style_PointScale(const StyleBlock* s, int layer) {
  return TableF32(s, style_at::kPointScale, layer);
}
int32_t Style_PointTextSize(const StyleBlock* s, int layer) {
  // A stored -5 gives 0 and 200 gives 64. The explicit type is needed because the int16_t value
  // and the int32_t limits differ.
  return std::clamp<int32_t>(TableI16(s, style_at::kPointSize, layer), kStyleTextMin,
                             kStyleTextMax);
}
std::string_view Style_PointIcon(const StyleBlock* s, int layer) {
  if (!LayerIn(layer)) return {};
  return TextIn(s->bytes + style_at::kPointIcon + style_at::kIconCode * layer,
                style_at::kIconCode);
}

// Code 214 picks the road table and layer 14, at 5982 + 12 x 14 = 6150; code 250 would be layer 50
// and gives null. The entry need not hold a zero, so callers must not read past kClassEntry bytes.
const char* Style_ClassEntry(const StyleBlock* s, int32_t classCode) {
  int table;
  switch (classCode / 100) {
    case 1: table = style_at::kAreaClass; break;
    case 2: table = style_at::kRoadClass; break;
    case 3: table = style_at::kPointClass; break;
    default: return nullptr;
  }
  int layer = classCode % 100;
  if (classCode < 0 || !LayerIn(layer)) return nullptr;
  return reinterpret_cast<const char*>(s->bytes + table + style_at::kClassEntry * layer);
}

std::string_view Style_ClassLabel(const StyleBlock* s, int32_t classCode) {
  const char* entry = Style_ClassEntry(s, classCode);
  if (!entry) return {};
  return TextIn(reinterpret_cast<const uint8_t*>(entry), style_at::kClassEntry);
}

void Style_SetClearSwitch(StyleBlock* s, int32_t value) { PutI32(s, style_at::kClearSwitch, value); }

void Style_SetAreaMode(StyleBlock* s, int layer, int32_t mode) {
  if (LayerIn(layer)) PutI32(s, style_at::kAreaMode + 4 * layer, mode);
}

void Style_SetAreaFill(StyleBlock* s, int layer, const AreaFill& fill) {
  if (!LayerIn(layer)) return;
  int at = style_at::kAreaFill + 12 * layer;
  // The words go out in the order FillAt reads them back.
  PutI32(s, at, fill.kind);
  PutI32(s, at + 4, static_cast<int32_t>(fill.colour));
  PutI32(s, at + 8, fill.tile);
}
