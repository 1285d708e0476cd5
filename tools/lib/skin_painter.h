// Pictures of skin buttons and bars, painted by the skin maker: rounded
// shapes, simple vector pictograms and labels rendered with FreeType (Chinese
// and English), composed over a transparent canvas and written either as an
// 8-bit picture with a palette and an alpha plane (soft edges over the map)
// or as a 24-bit picture flattened onto a colour (white stays the key).
//
// Shapes are sampled 4 x 4 per pixel; labels use FreeType's anti-aliased
// glyphs. Colours are 0x00BBGGRR as everywhere in the skins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/bmp_writer.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tools {

struct CanvasPoint {
  float x;
  float y;
};

// A face of a font file for labels; several pixel sizes may be drawn.
class LabelFace {
 public:
  LabelFace() = default;
  ~LabelFace();
  LabelFace(const LabelFace&) = delete;
  LabelFace& operator=(const LabelFace&) = delete;
  // Opens a font file (host path); false when it does not.
  bool Open(const std::string& hostPath);
  bool open() const { return face_ != nullptr; }
  // The width in pixels of UTF-8 text at a pixel size.
  int Width(std::string_view utf8, int pixelSize) const;

 private:
  friend class SkinCanvas;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

class SkinCanvas {
 public:
  SkinCanvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  SkinCanvas& RoundRect(float x0, float y0, float x1, float y1, float radius, uint32_t colour,
                        float opacity = 1.0f);
  // A rounded rectangle's outline of a given thickness.
  SkinCanvas& RoundFrame(float x0, float y0, float x1, float y1, float radius, float thickness,
                         uint32_t colour);
  SkinCanvas& Disc(float cx, float cy, float r, uint32_t colour);
  SkinCanvas& Ring(float cx, float cy, float r, float thickness, uint32_t colour);
  SkinCanvas& Line(float x0, float y0, float x1, float y1, float width, uint32_t colour);
  SkinCanvas& Polygon(const std::vector<CanvasPoint>& points, uint32_t colour);
  // UTF-8 text centred on (cx, cy) at a pixel size.
  SkinCanvas& Text(const LabelFace& face, std::string_view utf8, int pixelSize, float cx, float cy,
                   uint32_t colour);

  // Another canvas laid over this one with its top left corner at (x, y).
  SkinCanvas& Over(const SkinCanvas& top, int x, int y);

  // 8 bits: at most 256 colours (the most frequent, the rest mapped to the
  // nearest), and the coverage as the alpha plane.
  BmpPicture ToPalette() const;
  // 24 bits over a background colour.
  BmpPicture Flatten(uint32_t background) const;
  // The coverage of a pixel, 0..255.
  uint8_t AlphaAt(int x, int y) const;

 private:
  using Inside = std::function<bool(float x, float y)>;
  // `convex`: a pixel whose four corners are inside is wholly inside.
  void Paint(const Inside& inside, uint32_t colour, float opacity, float x0, float y0, float x1,
             float y1, bool convex);
  void Blend(int x, int y, uint32_t colour, float coverage);

  int width_;
  int height_;
  std::vector<float> rgba_;  // straight colour and coverage, 0..1
};

}  // namespace tools
