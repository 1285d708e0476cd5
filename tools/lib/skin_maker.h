// The skin maker: the panel skin "ROAVEL_OPRT_A.PKG" drawn from a
// description of pages, buttons and bars (demo_skin.cpp holds the demo's),
// in a palette (day or night) and at a screen size. Every button picture is
// painted here: a rounded face with a pictogram and a label in Chinese and
// English, in its normal, pressed, focused and disabled states; the bars get
// their backgrounds and text places, the scale bar a strip font of its
// digits. One change of palette or size changes every skin.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/skin_painter.h"
#include "tools/lib/skin_text.h"

namespace tools {

// 0x00BBGGRR from red, green and blue.
constexpr uint32_t SkinRgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

struct SkinPalette {
  std::string name;      // "day" or "night"
  uint32_t face;         // button face
  uint32_t facePressed;  // pressed and checked
  uint32_t faceDisabled;
  uint32_t edge;         // the face's outline
  uint32_t focus;        // focus ring
  uint32_t ink;          // labels and pictograms
  uint32_t inkDisabled;
  uint32_t bar;          // bar backgrounds
  uint32_t barText;
  uint32_t accent;       // north arrow, GPS fix
  uint32_t warning;      // speed alerts, no fix
  uint32_t page;         // menu page background
};
SkinPalette DaySkinPalette();
SkinPalette NightSkinPalette();

// Simple pictograms, one idea each.
enum class SkinIcon {
  kNone, kPlus, kMinus, kMenu, kSearch, kRoute, kMapMode, kSettings, kBack, kNorth, kSun, kMoon,
  kCompass3D, kFlag, kHome, kStar, kClock, kVolume, kCar, kFuel, kFood, kHealth,
  kUp, kDown, kCheck, kCross, kKeyboard, kErase,
};

struct SkinButton {
  int32_t x = 0, y = 0, width = 0, height = 0;
  std::string command;        // as the page file holds it (GBK for Chinese names)
  int32_t type = 1;
  int32_t targetPage = -1;    // the page a press leads to (-1: the map page)
  int32_t targetButton = 0;
  int32_t hotKey = 0;
  std::string sound;
  SkinIcon icon = SkinIcon::kNone;
  std::string labelZh;        // UTF-8
  std::string labelEn;
  bool shaped = false;        // hit area shaped by the picture (type + 100)
  // The panel writes a text into the button (a road's name): the icon sits
  // in the square at its left, and the button has no disabled face (the
  // panel hides it while it has nothing to show).
  bool textSlot = false;
};

struct SkinPage {
  int32_t number = 0;
  std::string title;          // line 1 of the page file
  bool background = false;    // a page image behind the buttons
  std::vector<SkinButton> buttons;
  // The texts a plug-in draws on the page's buttons: other and selected rows.
  SkinColour caption{255, 255, 255};
  SkinColour focusCaption{255, 0, 0};
};

// A strip of square pictograms side by side on the key colour (a plug-in's
// icons, "P_StartEnd_WPE"): each a disc with a pictogram or a short label.
struct SkinStripIcon {
  uint32_t disc;         // the disc's colour
  SkinIcon icon = SkinIcon::kNone;
  std::string label;     // UTF-8, drawn when there is no pictogram
};
struct SkinIconStrip {
  std::string name;      // the member is name + ".B"
  int32_t side = 40;
  uint32_t key = 0;      // the key colour around the discs
  std::vector<SkinStripIcon> icons;
};

// A bar: its picture's place, its text place and size, the page it shows on.
struct SkinBar {
  std::string name;          // "RoavelStatBar", ...
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t page = 32;
  int32_t textSize = 18;
  bool withFont = false;     // a strip font "<name>Fnt" of digits and units
  SkinIcon icon = SkinIcon::kNone;
  uint32_t colour = 0;       // 0: the palette's bar colour
  std::string labelEn;       // a fixed word painted on the bar
  std::string unit;          // the value's unit painted at the bar's right ("km", "km/h")
};

struct SkinDescription {
  int32_t width = 800, height = 480;
  std::vector<SkinPage> pages;
  std::vector<SkinBar> bars;
  std::vector<CfgLine> settings;  // "RoavelOprt_Cfg.Cfg"
  std::vector<SkinIconStrip> strips;
};
// The demo skin, laid out for a screen of the given size.
SkinDescription DemoSkin(int32_t width, int32_t height);

struct SkinFiles {
  std::map<std::string, std::string> members;  // name -> bytes, in the package
};

struct SkinOptions {
  bool lz77 = false;      // pictures packed in "LZ77" containers
  bool rgb24 = false;     // pictures as 24-bit flattened onto the page colour
  // Labels in English alone, drawn where the Chinese ones stand (the skins
  // of the English language folder, for a map of Western names).
  bool english = false;
};

// A label of both languages ("地图 Map") as the options want it: as it is,
// or in English alone, its Chinese words and the spaces and marks around
// them left out ("Map").
std::string SkinWords(const std::string& utf8, const SkinOptions& o);
// A button as the options want it: in English its Chinese label is left
// out and the English one takes its place and size.
SkinButton SkinLabelled(SkinButton b, const SkinOptions& o);

// Every member of the skin. `face` renders the labels (wqy-microhei holds
// both scripts); false when the face is not open.
bool MakeSkin(const SkinDescription& d, const SkinPalette& palette, const LabelFace& face,
              const SkinOptions& options, SkinFiles* out);

// The label font the maker uses, found among Debian's fonts.
std::string SkinLabelFontPath();

// The maker's painting, for the other skins it draws (the dialogs').
enum class SkinButtonState { kNormal, kPressed, kFocus, kDisabled };
SkinCanvas SkinPaintButton(const SkinButton& b, SkinButtonState state, const SkinPalette& p,
                           const LabelFace& face);
// A pictogram in a square of side s at (x, y).
void SkinDrawIcon(SkinCanvas& c, SkinIcon icon, float x, float y, float s, uint32_t ink,
                  uint32_t accent);
// A picture as the options want it (8 bits with the alpha plane, or 24 bits
// over the page colour; LZ77-packed).
std::string SkinPicture(const SkinCanvas& c, const SkinPalette& p, const SkinOptions& o);
// A 24-bit picture with white left where nothing is painted (the key of
// pictures drawn white-transparent); LZ77-packed when the options ask.
std::string SkinKeyedPicture(const SkinCanvas& c, const SkinOptions& o);

}  // namespace tools
