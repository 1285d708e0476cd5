#include "tools/lib/skin_maker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/lz77_writer.h"
#include "tools/lib/text_codes.h"

namespace tools {

namespace {

constexpr int32_t kLabelZhSize = 24;
constexpr int32_t kLabelEnSize = 17;
constexpr int32_t kSmallLabelSize = 18;
constexpr int32_t kMinLabelSize = 16;  // labels legible at arm's length
constexpr int32_t kFocusRing = 4;
constexpr float kTallButton = 90.0f;  // from this height: icon, then two lines of labels
constexpr float kBarOpacity = 0.86f;
constexpr float kBackdropOpacity = 0.93f;
constexpr uint32_t kKeyWhite = 0xFFFFFF;
// White is the key colour, also in 16 bits: inks stay below it there.
constexpr uint32_t kStripInk = SkinRgb(240, 240, 240);
constexpr int32_t kPageCaptionSize = 18;
constexpr int32_t kFocusKeys[5] = {38, 40, 13, 37, 39};  // up, down, press, left, right

std::string PageText(int32_t page) {
  char text[8];
  std::snprintf(text, sizeof text, page < 100 ? "%02d" : "%03d", page);
  return text;
}

// A pictogram in a square of side s at (x, y).
void DrawIcon(SkinCanvas& c, SkinIcon icon, float x, float y, float s, uint32_t ink, uint32_t accent) {
  const float w = std::max(3.0f, s / 9);
  const float cx = x + s / 2, cy = y + s / 2, r = s / 2 - w;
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
      for (int i = -1; i <= 1; ++i) c.Line(cx - r, cy + i * r * 0.6f, cx + r, cy + i * r * 0.6f, w, ink);
      break;
    case SkinIcon::kSearch:
      c.Ring(cx - r * 0.2f, cy - r * 0.2f, r * 0.6f, w, ink)
          .Line(cx + r * 0.25f, cy + r * 0.25f, cx + r * 0.85f, cy + r * 0.85f, w * 1.3f, ink);
      break;
    case SkinIcon::kRoute:
      c.Line(cx - r * 0.7f, cy + r * 0.8f, cx - r * 0.1f, cy, w, ink)
          .Line(cx - r * 0.1f, cy, cx + r * 0.5f, cy - r * 0.2f, w, ink)
          .Disc(cx - r * 0.7f, cy + r * 0.8f, w * 1.2f, ink)
          .Polygon({{cx + r * 0.3f, cy - r}, {cx + r * 0.9f, cy - r * 0.75f}, {cx + r * 0.3f, cy - r * 0.5f}}, accent)
          .Line(cx + r * 0.3f, cy - r, cx + r * 0.3f, cy - r * 0.1f, w * 0.8f, ink);
      break;
    case SkinIcon::kMapMode:
      c.Polygon({{cx - r, cy - r * 0.7f}, {cx - r * 0.33f, cy - r}, {cx + r * 0.33f, cy - r * 0.7f},
                 {cx + r, cy - r}, {cx + r, cy + r * 0.7f}, {cx + r * 0.33f, cy + r},
                 {cx - r * 0.33f, cy + r * 0.7f}, {cx - r, cy + r}},
                ink);
      break;
    case SkinIcon::kSettings:
      c.Ring(cx, cy, r * 0.65f, w * 1.2f, ink);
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
      c.Polygon({{cx, cy - r}, {cx + r * 0.55f, cy + r * 0.8f}, {cx, cy + r * 0.35f}}, accent)
          .Polygon({{cx, cy - r}, {cx, cy + r * 0.35f}, {cx - r * 0.55f, cy + r * 0.8f}}, ink);
      break;
    case SkinIcon::kSun:
      c.Disc(cx, cy, r * 0.45f, accent);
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
      c.Polygon({{cx, cy - r}, {cx + r, cy}, {cx - r, cy}}, ink)
          .Line(cx - r * 0.6f, cy, cx - r * 0.6f, cy + r, w, ink)
          .Line(cx + r * 0.6f, cy, cx + r * 0.6f, cy + r, w, ink)
          .Line(cx - r * 0.6f, cy + r - w / 2, cx + r * 0.6f, cy + r - w / 2, w, ink);
      break;
    case SkinIcon::kStar: {
      std::vector<CanvasPoint> star;
      for (int i = 0; i < 10; ++i) {
        const float a = -3.14159265f / 2 + static_cast<float>(i) * 3.14159265f / 5;
        const float rr = i % 2 ? r * 0.45f : r;
        star.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
      }
      c.Polygon(star, accent);
      break;
    }
    case SkinIcon::kClock:
      c.Ring(cx, cy, r, w, ink).Line(cx, cy, cx, cy - r * 0.6f, w, ink).Line(cx, cy, cx + r * 0.45f, cy, w, ink);
      break;
    case SkinIcon::kVolume:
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
      c.Line(cx - r, cy, cx - r * 0.25f, cy + r * 0.7f, w * 1.4f, accent)
          .Line(cx - r * 0.25f, cy + r * 0.7f, cx + r, cy - r * 0.7f, w * 1.4f, accent);
      break;
    case SkinIcon::kCross:
      c.Line(cx - r * 0.8f, cy - r * 0.8f, cx + r * 0.8f, cy + r * 0.8f, w * 1.4f, ink)
          .Line(cx - r * 0.8f, cy + r * 0.8f, cx + r * 0.8f, cy - r * 0.8f, w * 1.4f, ink);
      break;
    case SkinIcon::kKeyboard:
      c.RoundFrame(cx - r, cy - r * 0.6f, cx + r, cy + r * 0.6f, w, w, ink);
      for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 4; ++k)
          c.Disc(cx - r * 0.6f + k * r * 0.4f, cy - r * 0.2f + row * r * 0.35f, w * 0.6f, ink);
      break;
    case SkinIcon::kErase:
      c.Polygon({{cx - r, cy}, {cx - r * 0.4f, cy - r * 0.6f}, {cx + r, cy - r * 0.6f},
                 {cx + r, cy + r * 0.6f}, {cx - r * 0.4f, cy + r * 0.6f}},
                ink)
          .Line(cx - r * 0.05f, cy - r * 0.3f, cx + r * 0.55f, cy + r * 0.3f, w, accent)
          .Line(cx - r * 0.05f, cy + r * 0.3f, cx + r * 0.55f, cy - r * 0.3f, w, accent);
      break;
    case SkinIcon::kCar:
      c.RoundRect(cx - r, cy - r * 0.2f, cx + r, cy + r * 0.5f, w, ink)
          .Polygon({{cx - r * 0.6f, cy - r * 0.2f}, {cx - r * 0.35f, cy - r * 0.7f},
                    {cx + r * 0.35f, cy - r * 0.7f}, {cx + r * 0.6f, cy - r * 0.2f}},
                   ink)
          .Disc(cx - r * 0.55f, cy + r * 0.55f, w * 1.3f, accent)
          .Disc(cx + r * 0.55f, cy + r * 0.55f, w * 1.3f, accent);
      break;
    case SkinIcon::kFuel:  // a pump with its hose
      c.RoundRect(cx - r * 0.8f, cy - r, cx + r * 0.2f, cy + r, w * 0.6f, ink)
          .RoundRect(cx - r * 0.6f, cy - r * 0.75f, cx, cy - r * 0.25f, w * 0.3f, accent)
          .Line(cx + r * 0.2f, cy - r * 0.4f, cx + r * 0.7f, cy - r * 0.1f, w * 0.7f, ink)
          .Line(cx + r * 0.7f, cy - r * 0.1f, cx + r * 0.7f, cy + r * 0.6f, w * 0.7f, ink);
      break;
    case SkinIcon::kFood:  // fork and knife
      c.Line(cx - r * 0.45f, cy - r, cx - r * 0.45f, cy + r, w, ink)
          .Line(cx - r * 0.75f, cy - r, cx - r * 0.75f, cy - r * 0.3f, w * 0.6f, ink)
          .Line(cx - r * 0.15f, cy - r, cx - r * 0.15f, cy - r * 0.3f, w * 0.6f, ink)
          .Line(cx - r * 0.75f, cy - r * 0.3f, cx - r * 0.15f, cy - r * 0.3f, w * 0.6f, ink)
          .Polygon({{cx + r * 0.35f, cy + r}, {cx + r * 0.35f, cy - r}, {cx + r * 0.75f, cy - r * 0.5f},
                    {cx + r * 0.75f, cy}, {cx + r * 0.55f, cy}, {cx + r * 0.55f, cy + r}},
                   ink);
      break;
    case SkinIcon::kHealth:  // a cross on a disc
      c.Disc(cx, cy, r, accent)
          .Line(cx - r * 0.55f, cy, cx + r * 0.55f, cy, w * 1.4f, ink)
          .Line(cx, cy - r * 0.55f, cx, cy + r * 0.55f, w * 1.4f, ink);
      break;
  }
}

enum class State { kNormal, kPressed, kFocus, kDisabled };

SkinCanvas PaintButton(const SkinButton& b, State state, const SkinPalette& p, const LabelFace& face) {
  SkinCanvas c(b.width, b.height);
  const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  const float radius = std::min(w, h) / 5;
  const uint32_t fill = state == State::kPressed ? p.facePressed
                        : state == State::kDisabled ? p.faceDisabled
                                                    : p.face;
  const uint32_t ink = state == State::kDisabled ? p.inkDisabled : p.ink;
  c.RoundRect(0, 0, w, h, radius, fill).RoundFrame(0, 0, w, h, radius, 2, p.edge);
  if (state == State::kFocus) c.RoundFrame(0, 0, w, h, radius, kFocusRing, p.focus);
  const bool labels = !b.labelZh.empty() || !b.labelEn.empty();
  if (!labels) {
    const float side = std::min(w, h) * 0.7f;
    DrawIcon(c, b.icon, (w - side) / 2, (h - side) / 2, side, ink, p.accent);
    return c;
  }
  if (h < kTallButton) {  // a low button: icon at the left, one line of labels
    const float side = h * 0.5f;
    float textLeft = 10;
    if (b.icon != SkinIcon::kNone) {
      DrawIcon(c, b.icon, 8, (h - side) / 2, side, ink, p.accent);
      textLeft = 12 + side;
    }
    const std::string text = b.labelZh + " " + b.labelEn;
    const float room = w - textLeft - 6;
    int size = kSmallLabelSize;
    while (size > kMinLabelSize && face.Width(text, size) > room) --size;
    const float width = static_cast<float>(face.Width(text, size));
    c.Text(face, text, size, textLeft + (width <= room ? room / 2 : width / 2), h / 2, ink);
    return c;
  }
  const float side = std::min(w, h) * 0.36f;
  DrawIcon(c, b.icon, (w - side) / 2, h * 0.1f, side, ink, p.accent);
  c.Text(face, b.labelZh, kLabelZhSize, w / 2, h * 0.1f + side + kLabelZhSize * 0.75f, ink);
  c.Text(face, b.labelEn, kLabelEnSize, w / 2, h * 0.1f + side + kLabelZhSize * 1.6f, ink);
  return c;
}

SkinCanvas PaintBackdrop(const SkinButton& b, const SkinPalette& p, const LabelFace& face) {
  SkinCanvas c(b.width, b.height);
  c.RoundRect(0, 0, static_cast<float>(b.width), static_cast<float>(b.height), 0, p.page, kBackdropOpacity);
  c.Text(face, b.labelZh + "  " + b.labelEn, 28, b.width / 2.0f, 34, p.ink);
  return c;
}

SkinCanvas PaintBar(const SkinBar& bar, const SkinPalette& p) {
  SkinCanvas c(bar.width, bar.height);
  const float w = static_cast<float>(bar.width), h = static_cast<float>(bar.height);
  c.RoundRect(0, 0, w, h, h / 4, bar.colour ? bar.colour : p.bar, kBarOpacity);
  if (bar.icon != SkinIcon::kNone) {
    const float side = h * 0.6f;
    const uint32_t accent = bar.name.find("_A_V") != std::string::npos ? p.warning : p.accent;
    DrawIcon(c, bar.icon, bar.name == "RoavelNorthPointer" ? (w - side) / 2 : 6, (h - side) / 2,
             side, p.barText, accent);
  }
  return c;
}

constexpr char kNorthBar[] = "RoavelNorthPointer";

// The north pointer's needle: one square frame, the arrow on white (the key
// colour), without soft edges since it is turned pixel by pixel.
std::string Needle(const SkinBar& bar, const SkinPalette& p, const SkinOptions& o) {
  const int32_t side = bar.height * 4 / 5;
  SkinCanvas c(side, side);
  DrawIcon(c, SkinIcon::kNorth, 0, 0, static_cast<float>(side), p.barText, p.accent);
  BmpPicture picture = c.Flatten(kKeyWhite);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if (c.AlphaAt(x, y) < 128) picture.colours[static_cast<size_t>(y) * side + x] = kKeyWhite;
  std::string bytes = Bmp_WriteRgb(picture, 24);
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

std::string Picture(const SkinCanvas& c, const SkinPalette& p, const SkinOptions& o) {
  std::string bytes = o.rgb24 ? Bmp_WriteRgb(c.Flatten(p.page), 24) : Bmp_Write8(c.ToPalette());
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

// A strip font of the characters a scale or distance text uses.
void StripFont(const std::string& name, int32_t size, const LabelFace& face, SkinFiles* out,
               const SkinOptions& o) {
  const std::string chars = "0123456789.:kmixap";
  std::vector<StripGlyph> glyphs;
  int32_t x = 0;
  std::vector<int32_t> widths;
  for (char ch : chars) {
    const int32_t width = std::max(1, face.Width(std::string(1, ch), size));
    widths.push_back(width);
    x += width;
    glyphs.push_back({static_cast<char16_t>(ch), x});
  }
  const int32_t height = size + 4;
  SkinCanvas strip(x, height);
  int32_t left = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    strip.Text(face, std::string(1, chars[i]), size, left + widths[i] / 2.0f, height / 2.0f, kStripInk);
    left += widths[i];
  }
  BmpPicture picture;
  picture.width = x;
  picture.height = height;
  for (int32_t yy = 0; yy < height; ++yy)
    for (int32_t xx = 0; xx < x; ++xx)
      picture.colours.push_back(strip.AlphaAt(xx, yy) >= 100 ? kStripInk : kKeyWhite);
  std::string bytes = Bmp_WriteRgb(picture, 24);
  out->members[name + "Fnt.B"] = o.lz77 ? Lz77_Wrap(bytes) : bytes;
  out->members[name + "Fnt.R"] = StripFontWidthsText(glyphs);
}

}  // namespace

SkinCanvas SkinPaintButton(const SkinButton& b, SkinButtonState state, const SkinPalette& p,
                           const LabelFace& face) {
  const State states[] = {State::kNormal, State::kPressed, State::kFocus, State::kDisabled};
  return PaintButton(b, states[static_cast<int>(state)], p, face);
}

void SkinDrawIcon(SkinCanvas& c, SkinIcon icon, float x, float y, float s, uint32_t ink,
                  uint32_t accent) {
  DrawIcon(c, icon, x, y, s, ink, accent);
}

std::string SkinPicture(const SkinCanvas& c, const SkinPalette& p, const SkinOptions& o) {
  return Picture(c, p, o);
}

SkinPalette DaySkinPalette() {
  return {"day",
          SkinRgb(24, 70, 128),   SkinRgb(236, 150, 24), SkinRgb(110, 116, 124),
          SkinRgb(10, 30, 60),    SkinRgb(255, 214, 0),  SkinRgb(240, 240, 240),
          SkinRgb(190, 194, 200), SkinRgb(16, 24, 36),   SkinRgb(240, 240, 240),
          SkinRgb(230, 40, 40),   SkinRgb(255, 120, 0),  SkinRgb(18, 34, 56)};
}

SkinPalette NightSkinPalette() {
  return {"night",
          SkinRgb(38, 42, 56),    SkinRgb(170, 100, 20), SkinRgb(60, 62, 68),
          SkinRgb(90, 96, 120),   SkinRgb(255, 190, 0),  SkinRgb(214, 218, 228),
          SkinRgb(110, 112, 120), SkinRgb(8, 10, 16),    SkinRgb(214, 218, 228),
          SkinRgb(220, 60, 60),   SkinRgb(230, 110, 0),  SkinRgb(10, 12, 20)};
}

std::string SkinLabelFontPath() {
  for (const char* path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (std::filesystem::exists(path)) return path;
  return {};
}

bool MakeSkin(const SkinDescription& d, const SkinPalette& palette, const LabelFace& face,
              const SkinOptions& options, SkinFiles* out) {
  if (!face.open()) return false;
  for (const SkinPage& page : d.pages) {
    const std::string number = PageText(page.number);
    PageFile file;
    file.title = page.title;
    PageDescription pageDescription;
    for (int v : {kPageCaptionSize, 0, 600}) pageDescription.values.push_back(v);
    for (int key : kFocusKeys) pageDescription.values.push_back(key);
    for (size_t j = 0; j < page.buttons.size(); ++j) {
      const SkinButton& b = page.buttons[j];
      file.buttons.push_back({GbkOf(Utf16Of(b.command)), b.shaped ? b.type + 100 : b.type,
                              b.targetPage, b.targetButton, b.hotKey ? Field(b.hotKey) : std::nullopt,
                              b.sound});
      pageDescription.buttons.push_back({b.x, b.y, std::nullopt});
      char prefix[64];
      std::snprintf(prefix, sizeof prefix, "RoavelBtn_%s_%02d_", number.c_str(), static_cast<int>(j));
      ImageDescription where;
      where.rects.push_back({b.x, b.y, {}});
      const std::string described = ImageDescriptionText(where);
      if (b.type == 2) {
        out->members[std::string(prefix) + "U.B"] = Picture(PaintBackdrop(b, palette, face), palette, options);
        out->members[std::string(prefix) + "U.R"] = described;
        continue;
      }
      if (b.width < 1 || b.height < 1 || b.x < 0 || b.y < 0) continue;  // a key without a picture
      const struct {
        const char* suffix;
        State state;
      } states[] = {{"U", State::kNormal}, {"D", State::kPressed}, {"F", State::kFocus},
                    {"Disab", State::kDisabled}};
      for (const auto& s : states) {
        out->members[std::string(prefix) + s.suffix + ".B"] =
            Picture(PaintButton(b, s.state, palette, face), palette, options);
        out->members[std::string(prefix) + s.suffix + ".R"] = described;
      }
    }
    out->members["RoavelOprt" + number + ".T"] = PageFileText(file);
    out->members["RoavelBtn_" + number + "_U.R"] = PageDescriptionText(pageDescription);
  }
  for (const SkinBar& bar : d.bars) {
    if (bar.name == kNorthBar) {
      // The pointer turns: its arrow is the needle "_P", the bar only its ground.
      SkinBar ground = bar;
      ground.icon = SkinIcon::kNone;
      out->members[bar.name + ".B"] = Picture(PaintBar(ground, palette), palette, options);
      out->members[bar.name + "_P.B"] = Needle(bar, palette, options);
    } else {
      out->members[bar.name + ".B"] = Picture(PaintBar(bar, palette), palette, options);
    }
    ImageDescription desc;
    desc.size = bar.textSize;
    desc.a = 1;  // blend: white is the key (the alpha plane draws the edges)
    desc.b = 0;
    desc.page = bar.page;
    desc.colour1 = {static_cast<int32_t>(palette.barText & 0xFF),
                    static_cast<int32_t>((palette.barText >> 8) & 0xFF),
                    static_cast<int32_t>((palette.barText >> 16) & 0xFF)};
    const int32_t textLeft = bar.icon != SkinIcon::kNone && bar.name != "RoavelNorthPointer"
                                 ? bar.height * 7 / 10
                                 : 8;
    // A band of one line in the bar's middle: texts drawn from the top of
    // their place (the city's name) sit in the middle as centred ones do.
    const int32_t line = std::min(bar.height - 4, bar.textSize + 4);
    const int32_t top = (bar.height - line) / 2;
    desc.rects.push_back({bar.x, bar.y, {textLeft, top, bar.width - 4, top + line}});
    out->members[bar.name + ".R"] = ImageDescriptionText(desc);
    if (bar.withFont) StripFont(bar.name, bar.textSize, face, out, options);
  }
  std::vector<CfgLine> settings = d.settings;
  out->members["RoavelOprt_Cfg.Cfg"] = CfgText(settings);
  return true;
}

}  // namespace tools
