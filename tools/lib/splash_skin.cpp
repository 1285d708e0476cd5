/*
 * Draws the loading splash and puts its files into a package. Splash_Bar fixes the bar's geometry,
 * and MakeSplashSkin hands that one result to both the layout text and the title picture, so the
 * cells land on the panel drawn for them. Splash_AddLayout collects these members and copies them
 * to the package; Splash_MakeLoadingPackage does the same after setting the header and adding the
 * keyboards. Splash_LitPixel computes the pulse colours again with the function that drew them, so
 * a changed colour needs no second edit.
 */
#include "tools/lib/splash_skin.h"

#include <string>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/lz77_writer.h"

namespace tools {

namespace {

// The layout's ground is copied as it stands (no darkening, no key).
constexpr int32_t kGroundCopied = 2;
// Sets the width of the pulse strip, the step between its colours and the number of colours
// Splash_LitPixel tries, so the three stay in step.
constexpr int32_t kPulseFrames = 4;
constexpr uint32_t kSkyTop = SkinRgb(14, 28, 66);
constexpr uint32_t kSkyLow = SkinRgb(70, 128, 196);
constexpr uint32_t kLandNear = SkinRgb(26, 44, 36);
constexpr uint32_t kLandFar = SkinRgb(52, 82, 62);
constexpr uint32_t kRoad = SkinRgb(66, 70, 78);
constexpr uint32_t kRoadEdge = SkinRgb(214, 218, 224);
constexpr uint32_t kCentreLine = SkinRgb(250, 200, 40);
constexpr uint32_t kTitle = SkinRgb(250, 250, 250);
constexpr uint32_t kSubtitle = SkinRgb(200, 218, 240);
constexpr uint32_t kPin = SkinRgb(230, 60, 50);
constexpr uint32_t kPanel = SkinRgb(18, 24, 34);
constexpr uint32_t kPanelEdge = SkinRgb(90, 110, 140);
constexpr uint32_t kUnlit = SkinRgb(58, 66, 80);
constexpr uint32_t kLit = SkinRgb(50, 196, 120);
constexpr uint32_t kBlack = 0;

// Blends each of the three channels separately: t = 0 gives a, t = 1 gives b. The added 0.5 rounds
// to the nearest value, as the cast cuts off the fraction. t must stay within 0 to 1, or a channel
// could leave its 8 bits.
uint32_t Mix(uint32_t a, uint32_t b, float t) {
  const auto channel = [&](int shift) {
    const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
    return static_cast<uint32_t>(x + (y - x) * t + 0.5f) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

// The pulse's frame f: from the lit colour towards a light one (frame 0
// is the lit colour itself).
uint32_t PulseFrame(int32_t f) {
  // The divisor is the frame count, not the last frame's number, so the light colour itself is
  // never reached: frame 3 stands at 0.75, and red runs 50, 88, 125, 163.
  return Mix(kLit, SkinRgb(200, 250, 220), static_cast<float>(f) / kPulseFrames);
}

// A band of rows shaded from one colour to another.
void Gradient(SkinCanvas& c, int32_t top, int32_t bottom, uint32_t from, uint32_t to) {
  // An empty band skips the loop, and with it the division by its height. The last row stops one
  // step short of the end colour.
  for (int32_t y = top; y < bottom; ++y) {
    const float t = static_cast<float>(y - top) / static_cast<float>(bottom - top);
    c.RoundRect(0, static_cast<float>(y), static_cast<float>(c.width()), static_cast<float>(y + 1), 0,
                Mix(from, to, t));
  }
}

SkinCanvas TitlePicture(int32_t w, int32_t h, const SplashBar& bar, const LabelFace& face, const SkinOptions& o) {
  SkinCanvas c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The share of the height is taken in whole pixels: a height of 480 puts the horizon at row 278.
  const int32_t horizon = h * 58 / 100;
  Gradient(c, 0, horizon, kSkyTop, kSkyLow);
  Gradient(c, horizon, h, kLandFar, kLandNear);
  // The road from the bottom edge to a point on the horizon, its edges and
  // its centre line shortening with the distance.
  const float mid = fw / 2, far = static_cast<float>(horizon);
  c.Polygon({{fw * 0.22f, fh}, {mid - fw * 0.01f, far}, {mid + fw * 0.01f, far}, {fw * 0.78f, fh}}, kRoad);
  c.Line(fw * 0.24f, fh, mid - fw * 0.008f, far, 3, kRoadEdge).Line(fw * 0.76f, fh, mid + fw * 0.008f, far, 3, kRoadEdge);
  // Six dashes, at t = 0 to 0.80 in steps of 0.16, each 0.08 long so that the gaps equal the
  // dashes. Their width falls from 7 to 2.2 towards the horizon.
  for (float t = 0.0f; t < 0.95f; t += 0.16f) {
    const float y0 = fh - (fh - far) * t, y1 = fh - (fh - far) * (t + 0.08f);
    c.Line(mid, y0, mid, y1, 6.0f * (1.0f - t) + 1.0f, kCentreLine);
  }
  // A destination pin where the road meets the sky.
  const float pin = fh * 0.05f;
  // The order matters: the pointed body first, its tip 2 pixels above the horizon, then the red
  // head over it and the pale hole on top.
  c.Polygon({{mid - pin * 0.7f, far - pin * 1.3f}, {mid + pin * 0.7f, far - pin * 1.3f}, {mid, far - 2}}, kPin)
      .Disc(mid, far - pin * 1.6f, pin * 0.8f, kPin)
      .Disc(mid, far - pin * 1.6f, pin * 0.32f, kTitle);
  c.Text(face, "Roavel", h * 84 / 480, mid, fh * 0.20f, kTitle);
  // With the English option only "Car Navigation" is left, as SkinWords also strips the two spaces
  // after the Chinese words.
  c.Text(face, SkinWords("车载导航  Car Navigation", o), h * 26 / 480, mid, fh * 0.34f, kSubtitle);
  // The bar's panel with its words above the cells.
  const float left = static_cast<float>(bar.x - bar.pitch / 2);
  // Half a pitch is left free on both sides of the cells. On an 800 x 480 screen the cells run
  // from 124 to 676 and the panel from 96 to 704.
  const float right = static_cast<float>(bar.x + (kSplashCells - 1) * bar.pitch + bar.cellWidth + bar.pitch / 2);
  const float top = static_cast<float>(bar.y) - fh * 0.09f, bottom = static_cast<float>(bar.y + bar.cellHeight) + fh * 0.03f;
  c.RoundRect(left, top, right, bottom, 12, kPanel, 0.9f).RoundFrame(left, top, right, bottom, 12, 2, kPanelEdge);
  // The first ellipsis is not counted as Chinese by SkinWords, which removes it in a step of its
  // own; the English label is "Loading the map…".
  c.Text(face, SkinWords("正在载入地图…  Loading the map…", o), h * 20 / 480, mid, (top + static_cast<float>(bar.y)) / 2, kSubtitle);
  return c;
}

SkinCanvas Cell(int32_t w, int32_t h, uint32_t colour) {
  SkinCanvas c(w, h);
  c.RoundRect(0, 0, static_cast<float>(w), static_cast<float>(h), 3, colour);
  return c;
}

}  // namespace

// Scales a design made for 800 x 480, multiplying before dividing to keep whole-number precision.
// At that size the result is x 124, y 400, pitch 56 and cells of 48 x 18.
SplashBar Splash_Bar(int32_t width, int32_t height) {
  SplashBar b;
  b.cellWidth = width * 48 / 800;
  b.pitch = width * 56 / 800;
  b.cellHeight = height * 18 / 480;
  // Ten cells have nine steps between them, so the last one adds only its own width: 9 * 56 + 48 =
  // 552, and (800 - 552) / 2 = 124.
  b.x = (width - ((kSplashCells - 1) * b.pitch + b.cellWidth)) / 2;
  b.y = height * 400 / 480;
  return b;
}

void MakeSplashSkin(int32_t width, int32_t height, const LabelFace& face, const SkinOptions& o,
                    SkinFiles* out) {
  const SplashBar bar = Splash_Bar(width, height);
  // The members not set below keep their defaults: the ground starts at 0, 0, and the vertical
  // pitch stays 0 because there is a single row.
  LevelLayoutText l;
  l.title = "loading splash";
  l.width = width;
  l.height = height;
  l.translate = kGroundCopied;
  l.columns = kSplashCells;
  l.rows = 1;
  l.startX = bar.x;
  l.startY = bar.y;
  l.pitchX = bar.pitch;
  l.cellWidth = bar.cellWidth;
  l.cellHeight = bar.cellHeight;
  l.sections = {"0", "100"};
  const std::string name = kSplashLayoutName;
  out->members[name + ".T"] = LevelLayoutFileText(l);
  const std::string ground = Bmp_WriteRgb(TitlePicture(width, height, bar, face, o).Flatten(kBlack), 24);
  // The compression option is applied here for the ground; the cell pictures get the same options
  // through SkinKeyedPicture.
  out->members[name + ".B"] = o.lz77 ? Lz77_Wrap(ground) : ground;
  out->members[name + "_0.B"] = SkinKeyedPicture(Cell(bar.cellWidth, bar.cellHeight, kUnlit), o);
  out->members[name + "_1.B"] = SkinKeyedPicture(Cell(bar.cellWidth, bar.cellHeight, kLit), o);
  // The last lit cell pulses from the lit colour to a light one while the
  // bar rises.
  SkinCanvas pulse(bar.cellWidth * kPulseFrames, bar.cellHeight);
  // The frames lie side by side, each one cell wide: with 48-pixel cells, frame 2 covers 96 to 144
  // of the 192. The corner radius is the one Cell uses, so a pulsing cell keeps the shape of a lit
  // one.
  for (int32_t f = 0; f < kPulseFrames; ++f)
    pulse.RoundRect(static_cast<float>(f * bar.cellWidth), 0, static_cast<float>((f + 1) * bar.cellWidth),
                    static_cast<float>(bar.cellHeight), 3,
                    PulseFrame(f));
  out->members[name + "_0_1.B"] = SkinKeyedPicture(pulse, o);
}

bool Splash_LitPixel(uint8_t red, uint8_t green, uint8_t blue) {
  constexpr int32_t kTolerance = 12;  // a 5- or 6-bit channel's step, and some
  // Both ends count: for frame 0, whose red is 50, a red of 38 to 62 passes.
  const auto near = [](uint8_t seen, uint32_t colour, int shift) {
    const int32_t want = static_cast<int32_t>((colour >> shift) & 0xFF);
    return seen >= want - kTolerance && seen <= want + kTolerance;
  };
  for (int32_t f = 0; f < kPulseFrames; ++f) {
    const uint32_t c = PulseFrame(f);
    // All three channels must fit the same frame; a red from one frame with a green from another
    // does not count.
    if (near(red, c, 0) && near(green, c, 8) && near(blue, c, 16)) return true;
  }
  return false;
}

void Splash_AddLayout(int32_t width, int32_t height, const LabelFace& face, const SkinOptions& o,
                      PkgWriter* package) {
  // Starts empty, so the package receives just the members made by this call.
  SkinFiles splash;
  MakeSplashSkin(width, height, face, o, &splash);
  for (const auto& [name, bytes] : splash.members) package->Add(name, bytes);
}

void Splash_MakeLoadingPackage(const std::string& dictionary, int32_t width, int32_t height,
                               const LabelFace& face, const SkinOptions& o, PkgWriter* package,
                               KeyboardHandwriting handwriting, KeyboardLetters letters,
                               const std::u16string& accents) {
  package->SetHeaderText("ROAVEL_LOAD_A keyboards and splash");
  for (const KeyboardLayout& layout : Keyboard_DemoLayouts(dictionary, handwriting, letters, accents))
    Keyboard_AddLayout(layout, face, package);
  Splash_AddLayout(width, height, face, o, package);
}

}  // namespace tools
