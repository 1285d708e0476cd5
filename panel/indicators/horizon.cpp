/*
 * Picks, loads and paints the sky, cloud and skyline pictures of the 3D map, then fades the sky
 * into the map below it. Each 3D paint compares the view's style number with the one stored beside
 * the pictures and reloads them when the two differ. The fade works directly on the pixels of the
 * bitmap selected into the DC and takes its colours from a row already painted there, so the
 * pictures must be drawn first.
 */
#include "panel/indicators/horizon.h"

#include <cstdio>
#include <cstring>

#include "kit/bitmap_file.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/draw/named_bar.h"
#include "panel/indicators/indicators.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kDefaultFogRows = 64;
constexpr int32_t kLayerTypeUnit = 1000;
constexpr int32_t kSkyBlend = 2;  // copied
constexpr int32_t kNoPage = -1;
constexpr uint32_t kFixedOne = 65536;
constexpr uint32_t kWeightShift = 8;

HorizonImages* Images() {
  PanelState* p = Panel();
  return p && p->indicators ? &p->indicators->horizon : nullptr;
}

bool ThreeD() {
  PanelState* p = Panel();
  if (!p || !p->core) return false;
  const NavViewState* view = p->core->view;
  // The linked setting, when there is one, wins over the view's own value.
  return (view->perspective ? *view->perspective : view->perspectiveValue) != 0;
}

bool Load(const char* base, bool night, int32_t layer, OprtBar* bar) {
  char name[48];
  if (layer >= 1)
    Skin_Format(name, sizeof name, "%s%s_%d", base, night ? "1" : "", layer);
  else
    Skin_Format(name, sizeof name, "%s%s", base, night ? "1" : "");
  Oprt_LoadBarVariant(name, bar, kNoPage, "", 0);
  return Image_Usable(bar->image, bar->bitmap);
}

// One channel of the mix: from the band's value towards the map's.
uint32_t Mix(uint32_t band, uint32_t map, uint32_t w) {
  // The difference is taken signed because the map's channel may be the smaller one: 31 towards 0
  // with w 128 is 31 + (-3968 / 256) = 16, the division dropping its fraction towards zero.
  return static_cast<uint32_t>(static_cast<int32_t>(band) +
                               ((static_cast<int32_t>(map) - static_cast<int32_t>(band)) *
                                static_cast<int32_t>(w)) / 256);
}

uint16_t Blend565(uint16_t band, uint16_t map, uint32_t w) {
  const uint32_t r = Mix(band >> 11, map >> 11, w) & 0x1F;
  const uint32_t g = Mix((band >> 5) & 0x3F, (map >> 5) & 0x3F, w) & 0x3F;
  const uint32_t b = Mix(band & 0x1F, map & 0x1F, w) & 0x1F;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

}  // namespace

void Oprt_FreeHorizon() {
  HorizonImages* h = Images();
  if (!h) return;
  for (OprtBar* bar : {&h->sky, &h->cloud, &h->skyline}) {
    Oprt_FreeNamedBar(bar);
    // Zeroing drops the freed image pointers, so a second call finds empty records. loadedStyle is
    // kept, so a paint in the same style does not reload by itself.
    std::memset(static_cast<void*>(bar), 0, sizeof *bar);
  }
}

void Oprt_LoadHorizon() {
  PanelState* p = Panel();
  HorizonImages* h = Images();
  if (!h || !p->core) return;
  Oprt_FreeHorizon();
  const int32_t style = p->core->view->styleNumber;
  h->loadedStyle = style;
  // The last digit 1 means night and the thousands give the layer type: 2001 asks for
  // "HORIZON1_2", and if that sky is not usable, all three pictures fall back to the names without
  // a layer.
  const bool night = style % 10 == 1;
  const int32_t layer = style / kLayerTypeUnit;
  bool layered = layer >= 1 && Load("HORIZON", night, layer, &h->sky);
  if (layered) {
    Load("HORIZON_YUN", night, layer, &h->cloud);
    Load("HORIZON_HOUSE", night, layer, &h->skyline);
  } else {
    Load("HORIZON", night, 0, &h->sky);
    Load("HORIZON_YUN", night, 0, &h->cloud);
    Load("HORIZON_HOUSE", night, 0, &h->skyline);
  }
  OprtBar& sky = h->sky;
  sky.blend = kSkyBlend;
  // A sky without a right edge takes its picture's size; the fade needs this rectangle for its
  // columns and its first row.
  if (sky.rect.right == 0 && Image_Usable(sky.image, sky.bitmap)) {
    sky.rect.right = sky.rect.left + kit::Bitmap_Width(sky.image);
    sky.rect.bottom = sky.rect.top + kit::Bitmap_Height(sky.image);
  }
}

int32_t Oprt_DrawFog(HDC dc, int32_t left, int32_t right, int32_t bottom, int32_t rows) {
  DIBSECTION s{};
  HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr;
  if (!bitmap || GetObject(bitmap, sizeof s, &s) != sizeof s || !s.dsBm.bmBits ||
      s.dsBm.bmBitsPixel != 16)
    return 0;
  const int32_t width = s.dsBm.bmWidth;
  const int32_t height = s.dsBm.bmHeight < 0 ? -s.dsBm.bmHeight : s.dsBm.bmHeight;
  const bool topDown = s.dsBmih.biHeight < 0;
  if (rows <= 0) rows = kDefaultFogRows;
  // The sky's rectangle comes from a file: its source row and columns are
  // kept inside the bitmap, and so is every row of the fade.
  const int32_t source = bottom - 1;
  if (source < 0 || source >= height) return 0;
  if (left < 0) left = 0;
  if (right > width) right = width;
  if (right <= left) return 0;
  auto row = [&](int32_t y) {
    const int32_t stored = topDown ? y : height - 1 - y;
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s.dsBm.bmBits) +
                                       static_cast<size_t>(stored) * s.dsBm.bmWidthBytes);
  };
  const uint16_t* band = row(source);
  // The weight is 16.16 fixed point cut to 0..255: 64 rows give a step of 1024, so row 0 has
  // weight 0 (pure sky), row 32 has 128 (half) and row 63 has 252 (nearly all map).
  const uint32_t step = kFixedOne / static_cast<uint32_t>(rows);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = bottom + i;
    if (y >= height) break;
    const uint32_t w = (static_cast<uint32_t>(i) * step) >> kWeightShift;
    uint16_t* out = row(y);
    for (int32_t x = left; x < right; ++x) out[x] = Blend565(band[x], out[x], w);
  }
  return 1;
}

int32_t Oprt_DrawHorizon(HDC dc) {
  PanelState* p = Panel();
  HorizonImages* h = Images();
  if (!h || !p->core || !ThreeD()) return 1;
  if (p->core->view->styleNumber != h->loadedStyle) Oprt_LoadHorizon();
  for (OprtBar* bar : {&h->sky, &h->cloud, &h->skyline}) Oprt_DrawImageRecord(dc, 0, bar);
  const OprtBar& sky = h->sky;
  if (Image_Usable(sky.image, sky.bitmap))
    Oprt_DrawFog(dc, sky.rect.left, sky.rect.right, sky.rect.bottom, p->shared->waypathFogHeight);
  return 1;
}
