#include "tools/lib/skin_maker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/glance_skin.h"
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
  if (!labels && b.textSlot) {
    const float side = h * 0.5f;
    SkinDrawIcon(c, b.icon, 8, (h - side) / 2, side, ink, p.accent);
    return c;
  }
  if (!labels) {
    const float side = std::min(w, h) * 0.7f;
    SkinDrawIcon(c, b.icon, (w - side) / 2, (h - side) / 2, side, ink, p.accent);
    return c;
  }
  if (h < kTallButton) {  // a low button: icon at the left, one line of labels
    const float side = h * 0.5f;
    float textLeft = 10;
    if (b.icon != SkinIcon::kNone) {
      SkinDrawIcon(c, b.icon, 8, (h - side) / 2, side, ink, p.accent);
      textLeft = 12 + side;
    }
    const std::string text = b.labelZh.empty() || b.labelEn.empty() ? b.labelZh + b.labelEn
                                                                     : b.labelZh + " " + b.labelEn;
    const float room = w - textLeft - 6;
    int size = kSmallLabelSize;
    while (size > kMinLabelSize && face.Width(text, size) > room) --size;
    const float width = static_cast<float>(face.Width(text, size));
    c.Text(face, text, size, textLeft + (width <= room ? room / 2 : width / 2), h / 2, ink);
    return c;
  }
  const float side = std::min(w, h) * 0.36f;
  SkinDrawIcon(c, b.icon, (w - side) / 2, h * 0.1f, side, ink, p.accent);
  if (b.labelZh.empty()) {  // one label, in the first line's place, as large as it fits
    int size = kLabelZhSize;
    while (size > kLabelEnSize && face.Width(b.labelEn, size) > w - 16) --size;
    c.Text(face, b.labelEn, size, w / 2, h * 0.1f + side + kLabelZhSize * 0.75f, ink);
    return c;
  }
  c.Text(face, b.labelZh, kLabelZhSize, w / 2, h * 0.1f + side + kLabelZhSize * 0.75f, ink);
  c.Text(face, b.labelEn, kLabelEnSize, w / 2, h * 0.1f + side + kLabelZhSize * 1.6f, ink);
  return c;
}

SkinCanvas PaintBackdrop(const SkinButton& b, const SkinPalette& p, const LabelFace& face) {
  SkinCanvas c(b.width, b.height);
  c.RoundRect(0, 0, static_cast<float>(b.width), static_cast<float>(b.height), 0, p.page, kBackdropOpacity);
  c.Text(face, b.labelZh.empty() ? b.labelEn : b.labelZh + "  " + b.labelEn, 28, b.width / 2.0f, 34, p.ink);
  return c;
}

// A bar's unit: a smaller word at its right, the value's place left of it.
int32_t UnitSize(const SkinBar& bar) { return std::max(12, bar.textSize * 3 / 5); }
int32_t UnitWidth(const SkinBar& bar, const LabelFace& face) {
  return bar.unit.empty() ? 0 : face.Width(bar.unit, UnitSize(bar)) + 6;
}

SkinCanvas PaintBar(const SkinBar& bar, const SkinPalette& p, const LabelFace& face) {
  SkinCanvas c(bar.width, bar.height);
  const float w = static_cast<float>(bar.width), h = static_cast<float>(bar.height);
  c.RoundRect(0, 0, w, h, h / 4, bar.colour ? bar.colour : p.bar, kBarOpacity);
  if (!bar.unit.empty())
    c.Text(face, bar.unit, UnitSize(bar), w - 4 - UnitWidth(bar, face) / 2.0f + 3, h / 2 + 1, p.barText);
  if (bar.icon != SkinIcon::kNone) {
    const float side = h * 0.6f;
    const uint32_t accent = bar.name.find("_A_V") != std::string::npos ? p.warning : p.accent;
    SkinDrawIcon(c, bar.icon, bar.name == "RoavelNorthPointer" ? (w - side) / 2 : 6, (h - side) / 2,
             side, p.barText, accent);
  }
  return c;
}

constexpr char kNorthBar[] = "RoavelNorthPointer";

// A canvas hard-edged on the white key: what it covers less than half is
// the key, so that a keyed blit leaves no fringe (pictures that are turned
// pixel by pixel or blitted keyed).
std::string HardEdged(const SkinCanvas& c, const SkinOptions& o) {
  BmpPicture picture = c.Flatten(kKeyWhite);
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x)
      if (c.AlphaAt(x, y) < 128) picture.colours[static_cast<size_t>(y) * c.width() + x] = kKeyWhite;
  std::string bytes = Bmp_WriteRgb(picture, 24);
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

// The north pointer's needle: one square frame, the arrow on white (the key
// colour), without soft edges since it is turned pixel by pixel.
std::string Needle(const SkinBar& bar, const SkinPalette& p, const SkinOptions& o) {
  const int32_t side = bar.height * 4 / 5;
  SkinCanvas c(side, side);
  SkinDrawIcon(c, SkinIcon::kNorth, 0, 0, static_cast<float>(side), p.barText, p.accent);
  return HardEdged(c, o);
}

// The arrow over the map while the pen drags it: eight square frames, the
// arrow in frame k turned k × 45 degrees clockwise from up, hard-edged on
// white (the key colour).
constexpr char kDragArrow[] = "RoavelOprt_MoveMap_Arrow_A";
constexpr int32_t kDragArrowSide = 72;
constexpr int32_t kDragArrowFrames = 8;

std::string DragArrow(const SkinPalette& p, const SkinOptions& o) {
  const int32_t side = kDragArrowSide, width = side * kDragArrowFrames;
  SkinCanvas c(width, side);
  // Up-pointing arrow about the frame's centre, in units of the side.
  const CanvasPoint shape[] = {{0.0f, -0.44f}, {0.36f, -0.04f}, {0.14f, -0.04f}, {0.14f, 0.4f},
                               {-0.14f, 0.4f}, {-0.14f, -0.04f}, {-0.36f, -0.04f}};
  for (int32_t k = 0; k < kDragArrowFrames; ++k) {
    const double turn = k * 6.283185307179586 / kDragArrowFrames;
    const float cs = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
    const float cx = side * (k + 0.5f), cy = side / 2.0f;
    auto outline = [&](float grow) {
      std::vector<CanvasPoint> points;
      for (const CanvasPoint& q : shape) {
        const float x = q.x * side * grow, y = q.y * side * grow;
        points.push_back({cx + x * cs - y * sn, cy + x * sn + y * cs});  // clockwise on screen
      }
      return points;
    };
    c.Polygon(outline(1.0f), p.edge);
    c.Polygon(outline(0.82f), p.accent);
  }
  return HardEdged(c, o);
}

std::string Picture(const SkinCanvas& c, const SkinPalette& p, const SkinOptions& o) {
  return SkinPicture(c, p, o);
}

// A strip font of the characters a scale or distance text uses.
void StripFont(const std::string& name, int32_t size, const LabelFace& face, SkinFiles* out,
               const SkinOptions& o, const std::string& chars = "0123456789.:kmixap") {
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

// The picture over the map while a route is calculated: a panel with its
// caption on the white key, hard-edged (the shell blits it keyed), and the
// bar "RoavelOprt_CalRouteBar" inside it, placed from the picture's origin:
// its track, its fill "_D" (the shell cuts it to the progress) and a strip
// font of the percentage; under the bar, that a tap on it cancels.
constexpr char kWaitPicture[] = "RoavelOprt_Wait";
constexpr char kWaitBar[] = "RoavelOprt_CalRouteBar";

void WaitPicture(const SkinPalette& p, const LabelFace& face, const SkinOptions& o, SkinFiles* out) {
  constexpr int32_t kWidth = 340, kHeight = 140;
  constexpr int32_t kBarX = 24, kBarY = 62, kBarWidth = kWidth - 2 * kBarX, kBarHeight = 30;
  constexpr int32_t kCaption = 22, kPercent = 18, kHint = 16;
  SkinCanvas c(kWidth, kHeight);
  c.RoundRect(0, 0, kWidth, kHeight, 14, p.page).RoundFrame(0, 0, kWidth, kHeight, 14, 3, p.accent);
  c.Text(face, SkinWords("正在计算路线  Calculating route", o), kCaption, kWidth / 2.0f, 34, p.ink);
  // A tap on the bar gives the calculation up: said under it.
  c.Text(face, SkinWords("点击进度条取消  Tap the bar to cancel", o), kHint, kWidth / 2.0f,
         kBarY + kBarHeight + 22.0f, p.ink);
  out->members[std::string(kWaitPicture) + ".B"] = HardEdged(c, o);

  auto bar = [&](uint32_t colour) {
    SkinCanvas b(kBarWidth, kBarHeight);
    b.RoundRect(0, 0, kBarWidth, kBarHeight, kBarHeight / 4.0f, colour);
    return Picture(b, p, o);
  };
  out->members[std::string(kWaitBar) + ".B"] = bar(p.bar);
  out->members[std::string(kWaitBar) + "_D.B"] = bar(p.accent);
  ImageDescription desc;
  desc.size = kPercent;
  desc.a = 1;  // blend: white is the key
  desc.b = 0;
  desc.page = 32;
  desc.colour1 = {static_cast<int32_t>(p.barText & 0xFF), static_cast<int32_t>((p.barText >> 8) & 0xFF),
                  static_cast<int32_t>((p.barText >> 16) & 0xFF)};
  desc.rects.push_back({kBarX, kBarY, {8, 2, kBarWidth - 8, kBarHeight - 2}});
  out->members[std::string(kWaitBar) + ".R"] = ImageDescriptionText(desc);
  StripFont(kWaitBar, kPercent, face, out, o, "0123456789%");
}

// A strip of discs on the key colour, hard-edged so that the key stays
// exact around them.
std::string IconStrip(const SkinIconStrip& strip, const SkinPalette& p, const LabelFace& face,
                      const SkinOptions& o) {
  const int32_t side = strip.side;
  const int32_t count = static_cast<int32_t>(strip.icons.size());
  SkinCanvas c(side * count, side);
  for (int32_t i = 0; i < count; ++i) {
    const SkinStripIcon& icon = strip.icons[i];
    const float cx = side * (i + 0.5f), cy = side / 2.0f, r = side / 2.0f - 1;
    c.Disc(cx, cy, r, icon.disc).Ring(cx, cy, r, 2, p.edge);
    if (icon.icon != SkinIcon::kNone)
      SkinDrawIcon(c, icon.icon, cx - side * 0.3f, cy - side * 0.3f, side * 0.6f, p.ink, p.ink);
    else
      c.Text(face, icon.label, side / 2, cx, cy, p.ink);
  }
  BmpPicture picture = c.Flatten(strip.key);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side * count; ++x)
      if (c.AlphaAt(x, y) < 128) picture.colours[static_cast<size_t>(y) * side * count + x] = strip.key;
  std::string bytes = Bmp_WriteRgb(picture, 24);
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

}  // namespace

SkinCanvas SkinPaintButton(const SkinButton& b, SkinButtonState state, const SkinPalette& p,
                           const LabelFace& face) {
  const State states[] = {State::kNormal, State::kPressed, State::kFocus, State::kDisabled};
  return PaintButton(b, states[static_cast<int>(state)], p, face);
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
    pageDescription.caption = page.caption;
    pageDescription.focusCaption = page.focusCaption;
    for (int v : {kPageCaptionSize, 0, 600}) pageDescription.values.push_back(v);
    for (int key : kFocusKeys) pageDescription.values.push_back(key);
    for (size_t j = 0; j < page.buttons.size(); ++j) {
      const SkinButton b = SkinLabelled(page.buttons[j], options);
      file.buttons.push_back({GbkOf(Utf16Of(b.command)), b.shaped ? b.type + 100 : b.type,
                              b.targetPage, b.targetButton, b.hotKey ? Field(b.hotKey) : std::nullopt,
                              b.sound});
      pageDescription.buttons.push_back({b.x, b.y, std::nullopt});
      char prefix[64];
      std::snprintf(prefix, sizeof prefix, "RoavelBtn_%s_%02d_", number.c_str(), static_cast<int>(j));
      ImageDescription where;
      where.rects.push_back({b.x, b.y, {}});
      const std::string described = ImageDescriptionText(where);
      // A backdrop (type 2), or a part a plug-in draws (type 0: the panel
      // neither draws nor presses it): its ground only, and for a part the
      // pressed face too, which a plug-in's bar fills with.
      if (b.type == 2 || b.type == 0) {
        out->members[std::string(prefix) + "U.B"] = Picture(PaintBackdrop(b, palette, face), palette, options);
        out->members[std::string(prefix) + "U.R"] = described;
        if (b.type == 0 && b.width > 0 && b.height > 0) {
          out->members[std::string(prefix) + "D.B"] =
              Picture(PaintButton(b, State::kPressed, palette, face), palette, options);
          out->members[std::string(prefix) + "D.R"] = described;
        }
        continue;
      }
      if (b.width < 1 || b.height < 1 || b.x < 0 || b.y < 0) continue;  // a key without a picture
      const struct {
        const char* suffix;
        State state;
      } states[] = {{"U", State::kNormal}, {"D", State::kPressed}, {"F", State::kFocus},
                    {"Disab", State::kDisabled}};
      for (const auto& s : states) {
        if (b.textSlot && s.state == State::kDisabled) continue;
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
      out->members[bar.name + ".B"] = Picture(PaintBar(ground, palette, face), palette, options);
      out->members[bar.name + "_P.B"] = Needle(bar, palette, options);
    } else {
      out->members[bar.name + ".B"] = Picture(PaintBar(bar, palette, face), palette, options);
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
    desc.rects.push_back({bar.x, bar.y, {textLeft, top, bar.width - 4 - UnitWidth(bar, face), top + line}});
    out->members[bar.name + ".R"] = ImageDescriptionText(desc);
    if (bar.withFont) StripFont(bar.name, bar.textSize, face, out, options);
  }
  for (const SkinIconStrip& strip : d.strips)
    out->members[strip.name + ".B"] = IconStrip(strip, palette, face, options);
  out->members[std::string(kDragArrow) + ".B"] = DragArrow(palette, options);
  WaitPicture(palette, face, options, out);
  MakeGlanceSkin(d, palette, face, options, out);
  std::vector<CfgLine> settings = d.settings;
  out->members["RoavelOprt_Cfg.Cfg"] = CfgText(settings);
  return true;
}

}  // namespace tools
