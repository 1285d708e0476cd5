// The navigator's loading splash, drawn by the skin maker: the value-window
// layout "RoavelShow_LoadRoavel_A" that the shell shows from the install
// folder's "ROAVEL_LOAD_A.PKG" while the navigator starts. A title picture
// over the whole screen (the program's name over a road running to the
// horizon, "loading the map" above a bar), copied as it stands, and a bar
// of ten cells over 0 .. 100 whose last lit cell pulses while the bar moves
// on. The input method's keyboards share the package (keyboard_layouts.h).
//
// Runs on the calling thread (a maker, a test); keeps no state between
// calls, so no busy word.
#pragma once

#include <cstdint>
#include <string>

#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_maker.h"

namespace tools {

inline constexpr char kSplashLayoutName[] = "RoavelShow_LoadRoavel_A";

// Where the bar lies on a screen of that size: the first cell, the step
// from one cell to the next and a cell's size (ten cells across).
struct SplashBar {
  int32_t x, y, pitch, cellWidth, cellHeight;
};
inline constexpr int32_t kSplashCells = 10;
SplashBar Splash_Bar(int32_t width, int32_t height);

// True for a screen pixel of a lit cell: the lit colour or one of the
// pulse's frames over the last lit cell (which frame shows depends on how
// often the window has painted), within the 16-bit screen's rounding.
bool Splash_LitPixel(uint8_t red, uint8_t green, uint8_t blue);

// The layout's members (".T", the title picture ".B", the cells "_0.B" and
// "_1.B", the pulse "_0_1.B") for a screen of width x height.
void MakeSplashSkin(int32_t width, int32_t height, const LabelFace& face, const SkinOptions& o,
                    SkinFiles* out);
// The members added to a package (the loading package).
void Splash_AddLayout(int32_t width, int32_t height, const LabelFace& face, const SkinOptions& o,
                      PkgWriter* package);
// The loading package of an install folder ("ROAVEL_LOAD_A.PKG"): the input
// method's demo keyboards (their pad naming `dictionary` and writing what
// `handwriting` says, their letters `letters`, with pages of the map's
// accented letters `accents`) and the splash.
void Splash_MakeLoadingPackage(const std::string& dictionary, int32_t width, int32_t height,
                               const LabelFace& face, const SkinOptions& o, PkgWriter* package,
                               KeyboardHandwriting handwriting = KeyboardHandwriting::kChinese,
                               KeyboardLetters letters = KeyboardLetters::kLatin,
                               const std::u16string& accents = {});

}  // namespace tools
