// What every skin maker draws with: a canvas written as a skin picture
// (24-bit or 8-bit palette BMP, packed with LZ77 when the options ask) and
// the pictograms of buttons and bars. Apart from the panel's skin maker
// because the glance pictures' maker, which it calls, uses them too.
#include <algorithm>
#include <cmath>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/lz77_writer.h"
#include "tools/lib/skin_maker.h"

namespace tools {

// The palette matters only for 24-bit output, which has no alpha plane: soft edges are mixed into
// the page colour for good. The 8-bit form keeps coverage apart, so its edges can blend over
// whatever lies behind. Packing wraps the finished BMP bytes as a whole.
std::string SkinPicture(const SkinCanvas& c, const SkinPalette& p, const SkinOptions& o) {
  std::string bytes = o.rgb24 ? Bmp_WriteRgb(c.Flatten(p.page), 24) : Bmp_Write8(c.ToPalette());
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

std::string SkinKeyedPicture(const SkinCanvas& c, const SkinOptions& o) {
  // Serves as both background and key, so anything painted in pure white also comes out as the key
  // colour.
  constexpr uint32_t kKeyWhite = 0xFFFFFF;
  BmpPicture picture = c.Flatten(kKeyWhite);
  // Flattening leaves faint edge pixels nearly white, which would not match the key. Coverage
  // below 128 is therefore reset to exact white, and the rest keeps its mix: black at 0.25 (alpha
  // 64) becomes white, black at 0.75 stays as 0x404040.
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x)
      if (c.AlphaAt(x, y) < 128) picture.colours[static_cast<size_t>(y) * c.width() + x] = kKeyWhite;
  std::string bytes = Bmp_WriteRgb(picture, 24);
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

// A pictogram in a square of side s at (x, y).
void SkinDrawIcon(SkinCanvas& c, SkinIcon icon, float x, float y, float s, uint32_t ink,
                  uint32_t accent) {
  // Stroke width is a ninth of the square, but at least 3 pixels. The reach r leaves one stroke
  // width free on each side, so a 1.4 w stroke, which extends 0.7 w past its end, stays within the
  // square. For s = 45, w is 5 and r is 17.5. s must be above 6, or r is no longer positive.
  const float w = std::max(3.0f, s / 9);
  const float cx = x + s / 2, cy = y + s / 2, r = s / 2 - w;
  // Shapes are placed as fractions of r around the centre, with y growing downwards. Within a case
  // the order counts, because later shapes cover earlier ones.
  switch (icon) {
    case SkinIcon::kNone:
      break;
    case SkinIcon::kPlus:
      c.Line(cx - r, cy, cx + r, cy, w * 1.4f, ink).Line(cx, cy - r, cx, cy + r, w * 1.4f, ink);
      break;
    case SkinIcon::kMinus:
      c.Line(cx - r, cy, cx + r, cy, w * 1.4f, ink);
      break;
    case SkinIcon::kMenu:
      // Three bars at -0.6 r, 0 and +0.6 r from the centre.
      for (int i = -1; i <= 1; ++i) c.Line(cx - r, cy + i * r * 0.6f, cx + r, cy + i * r * 0.6f, w, ink);
      break;
    case SkinIcon::kSearch:
      // The ring sits up and left to leave room for the handle. The handle starts about 0.64 r
      // from the ring's centre, just past its 0.6 r edge, and its round end closes the gap.
      c.Ring(cx - r * 0.2f, cy - r * 0.2f, r * 0.6f, w, ink)
          .Line(cx + r * 0.25f, cy + r * 0.25f, cx + r * 0.85f, cy + r * 0.85f, w * 1.3f, ink);
      break;
    case SkinIcon::kRoute:
      // The pole comes after the pennant to cover its left edge, and its foot at -0.1 r meets the
      // route line, which passes there at about -0.13 r.
      c.Line(cx - r * 0.7f, cy + r * 0.8f, cx - r * 0.1f, cy, w, ink)
          .Line(cx - r * 0.1f, cy, cx + r * 0.5f, cy - r * 0.2f, w, ink)
          .Disc(cx - r * 0.7f, cy + r * 0.8f, w * 1.2f, ink)
          .Polygon({{cx + r * 0.3f, cy - r}, {cx + r * 0.9f, cy - r * 0.75f}, {cx + r * 0.3f, cy - r * 0.5f}}, accent)
          .Line(cx + r * 0.3f, cy - r, cx + r * 0.3f, cy - r * 0.1f, w * 0.8f, ink);
      break;
    case SkinIcon::kMapMode:
      // Top and bottom edges zigzag in step, so the sheet is 1.7 r high at each fold.
      c.Polygon({{cx - r, cy - r * 0.7f}, {cx - r * 0.33f, cy - r}, {cx + r * 0.33f, cy - r * 0.7f},
                 {cx + r, cy - r}, {cx + r, cy + r * 0.7f}, {cx + r * 0.33f, cy + r},
                 {cx - r * 0.33f, cy + r * 0.7f}, {cx - r, cy + r}},
                ink);
      break;
    case SkinIcon::kSettings:
      c.Ring(cx, cy, r * 0.65f, w * 1.2f, ink);
      // Eight teeth, 45 degrees apart. They start at 0.6 r, inside the ring's outer edge of 0.65
      // r, so that they join it.
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4;
        c.Line(cx + std::cos(a) * r * 0.6f, cy + std::sin(a) * r * 0.6f, cx + std::cos(a) * r,
               cy + std::sin(a) * r, w * 1.3f, ink);
      }
      break;
    case SkinIcon::kBack:
      c.Line(cx - r, cy, cx + r, cy, w * 1.2f, ink)
          .Line(cx - r, cy, cx - r * 0.3f, cy - r * 0.7f, w * 1.2f, ink)
          .Line(cx - r, cy, cx - r * 0.3f, cy + r * 0.7f, w * 1.2f, ink);
      break;
    case SkinIcon::kNorth:
      // Two halves share the centre line from the tip to the notch at 0.35 r: the right one in the
      // accent colour, the left one in ink.
      c.Polygon({{cx, cy - r}, {cx + r * 0.55f, cy + r * 0.8f}, {cx, cy + r * 0.35f}}, accent)
          .Polygon({{cx, cy - r}, {cx, cy + r * 0.35f}, {cx - r * 0.55f, cy + r * 0.8f}}, ink);
      break;
    case SkinIcon::kSun:
      c.Disc(cx, cy, r * 0.45f, accent);
      // Rays start at 0.65 r, away from the disc's edge at 0.45 r, so that a gap can show between
      // them.
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4;
        c.Line(cx + std::cos(a) * r * 0.65f, cy + std::sin(a) * r * 0.65f, cx + std::cos(a) * r,
               cy + std::sin(a) * r, w * 0.8f, accent);
      }
      break;
    case SkinIcon::kMoon:
      c.Disc(cx, cy, r * 0.8f, ink);
      break;
    case SkinIcon::kCompass3D:
      c.Ring(cx, cy, r, w, ink).Disc(cx, cy, w * 1.3f, accent);
      break;
    case SkinIcon::kFlag:
      c.Line(cx - r * 0.6f, cy - r, cx - r * 0.6f, cy + r, w, ink)
          .Polygon({{cx - r * 0.6f, cy - r}, {cx + r * 0.8f, cy - r * 0.55f}, {cx - r * 0.6f, cy - r * 0.1f}}, accent);
      break;
    case SkinIcon::kHome:
      // The floor is raised by half its stroke so that its lower edge lies at cy + r, where the
      // walls' centre lines end.
      c.Polygon({{cx, cy - r}, {cx + r, cy}, {cx - r, cy}}, ink)
          .Line(cx - r * 0.6f, cy, cx - r * 0.6f, cy + r, w, ink)
          .Line(cx + r * 0.6f, cy, cx + r * 0.6f, cy + r, w, ink)
          .Line(cx - r * 0.6f, cy + r - w / 2, cx + r * 0.6f, cy + r - w / 2, w, ink);
      break;
    case SkinIcon::kStar: {
      std::vector<CanvasPoint> star;
      // Ten corners, 36 degrees apart, alternate between r and 0.45 r. The start at -90 degrees
      // puts a tip at the top, since y grows downwards. The outline is concave, which the
      // polygon's even-odd test handles.
      for (int i = 0; i < 10; ++i) {
        const float a = -3.14159265f / 2 + static_cast<float>(i) * 3.14159265f / 5;
        const float rr = i % 2 ? r * 0.45f : r;
        star.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
      }
      c.Polygon(star, accent);
      break;
    }
    case SkinIcon::kClock:
      // The longer hand points up and the shorter one right, so the clock reads three.
      c.Ring(cx, cy, r, w, ink).Line(cx, cy, cx, cy - r * 0.6f, w, ink).Line(cx, cy, cx + r * 0.45f, cy, w, ink);
      break;
    case SkinIcon::kVolume:
      // Box and horn are one outline; the two bars to the right grow from 0.8 r to 1.4 r in
      // height.
      c.Polygon({{cx - r, cy - r * 0.35f}, {cx - r * 0.4f, cy - r * 0.35f}, {cx + r * 0.2f, cy - r},
                 {cx + r * 0.2f, cy + r}, {cx - r * 0.4f, cy + r * 0.35f}, {cx - r, cy + r * 0.35f}},
                ink)
          .Line(cx + r * 0.5f, cy - r * 0.4f, cx + r * 0.5f, cy + r * 0.4f, w, ink)
          .Line(cx + r * 0.85f, cy - r * 0.7f, cx + r * 0.85f, cy + r * 0.7f, w, ink);
      break;
    case SkinIcon::kUp:
      c.Polygon({{cx, cy - r}, {cx + r, cy + r * 0.5f}, {cx - r, cy + r * 0.5f}}, ink);
      break;
    case SkinIcon::kDown:
      c.Polygon({{cx - r, cy - r * 0.5f}, {cx + r, cy - r * 0.5f}, {cx, cy + r}}, ink);
      break;
    case SkinIcon::kCheck:
      // Both strokes share the corner point, where their round ends make a smooth joint.
      c.Line(cx - r, cy, cx - r * 0.25f, cy + r * 0.7f, w * 1.4f, accent)
          .Line(cx - r * 0.25f, cy + r * 0.7f, cx + r, cy - r * 0.7f, w * 1.4f, accent);
      break;
    case SkinIcon::kCross:
      c.Line(cx - r * 0.8f, cy - r * 0.8f, cx + r * 0.8f, cy + r * 0.8f, w * 1.4f, ink)
          .Line(cx - r * 0.8f, cy + r * 0.8f, cx + r * 0.8f, cy - r * 0.8f, w * 1.4f, ink);
      break;
    case SkinIcon::kKeyboard:
      c.RoundFrame(cx - r, cy - r * 0.6f, cx + r, cy + r * 0.6f, w, w, ink);
      // Keys stand in columns at -0.6, -0.2, 0.2 and 0.6 r and in rows at -0.2 and 0.15 r, inside
      // the frame's half height of 0.6 r.
      for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 4; ++k)
          c.Disc(cx - r * 0.6f + k * r * 0.4f, cy - r * 0.2f + row * r * 0.35f, w * 0.6f, ink);
      break;
    case SkinIcon::kErase:
      // The body points left. The small cross is centred at 0.25 r, right of the middle, and shows
      // only if the accent differs from the ink.
      c.Polygon({{cx - r, cy}, {cx - r * 0.4f, cy - r * 0.6f}, {cx + r, cy - r * 0.6f},
                 {cx + r, cy + r * 0.6f}, {cx - r * 0.4f, cy + r * 0.6f}},
                ink)
          .Line(cx - r * 0.05f, cy - r * 0.3f, cx + r * 0.55f, cy + r * 0.3f, w, accent)
          .Line(cx - r * 0.05f, cy + r * 0.3f, cx + r * 0.55f, cy - r * 0.3f, w, accent);
      break;
    case SkinIcon::kCar:
      // The cabin's base lies on the body's top edge at -0.2 r. The wheels come last, centred just
      // below the body's lower edge, so they overlap it.
      c.RoundRect(cx - r, cy - r * 0.2f, cx + r, cy + r * 0.5f, w, ink)
          .Polygon({{cx - r * 0.6f, cy - r * 0.2f}, {cx - r * 0.35f, cy - r * 0.7f},
                    {cx + r * 0.35f, cy - r * 0.7f}, {cx + r * 0.6f, cy - r * 0.2f}},
                   ink)
          .Disc(cx - r * 0.55f, cy + r * 0.55f, w * 1.3f, accent)
          .Disc(cx + r * 0.55f, cy + r * 0.55f, w * 1.3f, accent);
      break;
    case SkinIcon::kFuel:  // a pump with its hose
      // The accent window must follow the pump body, which would otherwise hide it.
      c.RoundRect(cx - r * 0.8f, cy - r, cx + r * 0.2f, cy + r, w * 0.6f, ink)
          .RoundRect(cx - r * 0.6f, cy - r * 0.75f, cx, cy - r * 0.25f, w * 0.3f, accent)
          .Line(cx + r * 0.2f, cy - r * 0.4f, cx + r * 0.7f, cy - r * 0.1f, w * 0.7f, ink)
          .Line(cx + r * 0.7f, cy - r * 0.1f, cx + r * 0.7f, cy + r * 0.6f, w * 0.7f, ink);
      break;
    case SkinIcon::kFood:  // fork and knife
      // The fork's middle tine runs the full height as its handle, and a crossbar at -0.3 r ties
      // the outer tines to it. The knife is one outline: a blade 0.4 r wide down to the centre,
      // then a handle half as wide.
      c.Line(cx - r * 0.45f, cy - r, cx - r * 0.45f, cy + r, w, ink)
          .Line(cx - r * 0.75f, cy - r, cx - r * 0.75f, cy - r * 0.3f, w * 0.6f, ink)
          .Line(cx - r * 0.15f, cy - r, cx - r * 0.15f, cy - r * 0.3f, w * 0.6f, ink)
          .Line(cx - r * 0.75f, cy - r * 0.3f, cx - r * 0.15f, cy - r * 0.3f, w * 0.6f, ink)
          .Polygon({{cx + r * 0.35f, cy + r}, {cx + r * 0.35f, cy - r}, {cx + r * 0.75f, cy - r * 0.5f},
                    {cx + r * 0.75f, cy}, {cx + r * 0.55f, cy}, {cx + r * 0.55f, cy + r}},
                   ink);
      break;
    case SkinIcon::kHealth:  // a cross on a disc
      // The disc goes first because the cross is drawn on top of it, in ink.
      c.Disc(cx, cy, r, accent)
          .Line(cx - r * 0.55f, cy, cx + r * 0.55f, cy, w * 1.4f, ink)
          .Line(cx, cy - r * 0.55f, cx, cy + r * 0.55f, w * 1.4f, ink);
      break;
  }
}

}  // namespace tools
