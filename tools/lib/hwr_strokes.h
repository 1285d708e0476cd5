// Strokes of written characters for the handwriting recognizer's trainer,
// tests and benchmark: our own single-line drawings of the digits, the
// Latin letters and twenty simple Chinese characters, the stroke medians of
// the hanzi-writer-data package (JSON files, one per character), and
// seeded distortions of any of them into pad points as the input method
// captures them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tools {

struct StrokePoint {
  float x, y;  // y grows downward
};
using Stroke = std::vector<StrokePoint>;
using Strokes = std::vector<Stroke>;

// Our drawings, in a 0..100 box: '0'..'9', 'A'..'Z', 'a'..'z' and the
// fixture characters (Hwr_FixtureCharacters). Empty for any other.
Strokes Hwr_DrawnStrokes(char16_t character);
// The twenty Chinese characters we draw, as UTF-16.
std::u16string Hwr_FixtureCharacters();
// The digits and letters we draw.
std::u16string Hwr_LatinCharacters();

// The "medians" of a hanzi-writer-data file (a 1,024 box, y up), turned to
// y down; empty when the text holds none or is damaged.
Strokes Hwr_MediansFromJson(const std::string& json);

// A character and its model strokes.
struct HwrModel {
  char16_t character;
  Strokes strokes;
  int gb2312 = 0;  // its GB2312 code (0xB0A1 to 0xD7F9 the first level), 0 outside it
};

// The Chinese characters of a hanzi-writer-data folder (its
// "<character>.json" files) in GB2312's order, the others after them, at
// most `limit`; empty when the folder holds none.
std::vector<HwrModel> Hwr_LoadHanziWriterData(const std::string& folder, size_t limit);
// Our drawn characters: the twenty Chinese ones (`chinese`) and the Latin ones.
std::vector<HwrModel> Hwr_DrawnModels(bool chinese);

// The pad the samples are drawn for: the demo's handwriting layout's.
inline constexpr int kHwrPadWidth = 400;
inline constexpr int kHwrPadHeight = 224;

// How a character is drawn apart from its model.
struct Distortion {
  float scale = 0.15f;    // each axis scaled by 1 +- up to this
  float slant = 0.25f;    // shear of x by y, +- up to this
  float rotate = 0.12f;   // radians, +- up to this
  float jitter = 0.012f;  // of the size, standard deviation per point
  float hook = 0.3f;      // chance of a hook at a stroke's end
};

// The strokes distorted, resampled at a random step and fitted into a pad
// of the given size: int16 x, y values, (-1, 0) after each stroke and
// (-1, -1) at the end. Clean (no distortion) when `random` is null.
std::vector<int16_t> Hwr_PadPoints(const Strokes& strokes, int padWidth, int padHeight,
                                   std::mt19937* random, const Distortion& d = Distortion{});

}  // namespace tools
