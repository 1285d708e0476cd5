// A test card of every drawing routine on one 16-bit surface: rectangles,
// solid, bordered, patterned and self-intersecting polygons, 8-bit icons
// with alpha planes, keyed and blended 16-bit blits, a scaled copy, thin,
// thick, blended and anti-aliased lines, a filled circle and two buildings
// behind one another. The picture is written as a PNG for a person to look
// at, and its pixels are pinned by a hash.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/line_blend.h"
#include "kit/line_depth.h"
#include "kit/polygon_fill.h"
#include "kit/raster3d.h"
#include "kit/span_table.h"
#include "tests/kit/bitmap_support.h"
#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::DrawStyle;

constexpr int32_t kWidth = 320, kHeight = 240;

// A 24 x 24 8-bit icon: a ring of four colours whose alpha falls off from
// the centre (255 inside, 0 outside the disc).
std::string Icon() {
  tools::BmpPicture p;
  p.width = p.height = 24;
  p.palette = {0x0000A0FF, 0x0040FF40, 0x00FF6020, 0x00FFFFFF};
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double d = std::hypot(x - 11.5, y - 11.5);
      p.indexes.push_back(static_cast<uint8_t>(static_cast<int>(d / 3) % 4));
      p.alpha.push_back(static_cast<uint8_t>(d < 8 ? 255 : d < 12 ? (12 - d) * 255 / 4 : 0));
    }
  }
  return tools::Bmp_Write8(p);
}

// An 8 x 8 two-colour checker used as a fill pattern.
std::string Checker() {
  tools::BmpPicture p;
  p.width = p.height = 8;
  p.palette = {0x00206020, 0x0060C060};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) p.indexes.push_back(static_cast<uint8_t>(((x / 4) ^ (y / 4)) & 1));
  }
  return tools::Bmp_Write8(p);
}

void DrawCard(Surface& card) {
  kit::DrawSurface* s = card.get();
  kit::Gfx_ClearSurface(s, -30000, 0x00E8E0D8);

  // Rectangles: filled and framed, framed only, and a blended fill over both.
  const COLORREF navy = 0x00603010, gold = 0x0000C0F0, red = 0x002020D0, white = 0x00FFFFFF;
  kit::Gfx_FillRect(s, &navy, &gold, 8, 8, 88, 60, 2);
  kit::Gfx_FillRect(s, nullptr, &red, 20, 20, 110, 76, 2);
  kit::Gfx_FillRect(s, &white, nullptr, 50, 30, 100, 50, 128);

  // Polygons: bordered pentagon, patterned quad, even-odd star.
  DrawStyle style{};
  const COLORREF teal = 0x00A0A000, dark = 0x00303030;
  style.fillColour = &teal;
  style.outlineColour = &dark;
  std::vector<POINT> pentagon;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 2 * M_PI / 5;
    pentagon.push_back({static_cast<LONG>(std::lround(150 + 30 * std::cos(a))),
                        static_cast<LONG>(std::lround(40 + 30 * std::sin(a)))});
  }
  kit::Gfx_FillPolygon(s, &style, pentagon.data(), 5);
  test::LoadedBitmap checker;
  EXPECT_EQ(checker.FromBytes(Checker()), 1);
  const kit::FillPattern pattern{checker.header, checker.bitmap, 8, 8, 0, 0};
  DrawStyle patterned = style;
  patterned.outlineColour = nullptr;
  patterned.pattern = &pattern;
  const POINT quad[] = {{195, 12}, {250, 18}, {240, 70}, {200, 62}};
  kit::Gfx_FillPolygon(s, &patterned, quad, 4);
  const COLORREF violet = 0x00A04080;
  DrawStyle starStyle{};
  starStyle.fillColour = &violet;
  std::vector<POINT> star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({static_cast<LONG>(std::lround(285 + 28 * std::cos(a))),
                    static_cast<LONG>(std::lround(42 + 28 * std::sin(a)))});
  }
  kit::Gfx_FillPolygon(s, &starStyle, star.data(), 5);

  // Alpha blits: the icon through a DC onto the light ground and the navy
  // rectangle, a keyed copy and a half-mixed copy of a 16-bit tile, and a
  // doubled copy.
  test::LoadedBitmap icon;
  EXPECT_EQ(icon.FromBytes(Icon()), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, card.bitmap());
  kit::Gfx_BlitToDC(dc, 14, 90, 24, 24, icon.header, icon.bitmap, 0, 0, SRCCOPY, 1, 0xFFFFFFFF);
  kit::Gfx_BlitToDC(dc, 40, 26, 24, 24, icon.header, icon.bitmap, 0, 0, SRCCOPY, 1, 0xFFFFFFFF);
  SelectObject(dc, old);
  DeleteDC(dc);
  Surface tile(24, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) tile.At(x, y) = (x / 6 + y / 6) % 2 ? Px(0x00FF00FF) : Px(0x000080FF);
  }
  kit::Gfx_Blit16(card.section(), 50, 90, 24, 24, tile.section(), 0, 0, SRCCOPY, 1, 0x00FF00FF);
  kit::Gfx_Blit16(card.section(), 80, 90, 24, 24, tile.section(), 0, 0, SRCCOPY, 128, 0x00FF00FF);
  kit::Gfx_StretchCopy(card.bitmap(), 110, 84, 36, 36, tile.bitmap(), 0, 0, 24, 24);

  // Lines: a thin line, a blended thick polyline, an anti-aliased fan and a
  // thick round-ended polyline with anti-aliased edges.
  const POINT thin[] = {{8, 130}, {150, 124}};
  kit::Gfx_DrawPolylineBlend(card.section(), 0x00000000, 1, 0, thin, 2);
  const POINT blended[] = {{10, 150}, {60, 135}, {110, 160}, {150, 140}};
  kit::Gfx_DrawPolylineBlend(card.section(), 0x000000FF, 7, 128, blended, 4);
  DrawStyle wu{};
  const COLORREF ink = 0x00402000;
  wu.fillColour = &ink;
  wu.width = 1;
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 16;
    const POINT ray[] = {{170, 130}, {static_cast<LONG>(std::lround(170 + 60 * std::cos(a))),
                                      static_cast<LONG>(std::lround(130 + 60 * std::sin(a)))}};
    kit::Gfx_DrawStyledPolyline(s, &wu, ray, 2);
  }
  DrawStyle road{};
  const COLORREF roadBody = 0x0080E0FF, roadEdge = 0x00205080;
  road.fillColour = &roadBody;
  road.outlineColour = &roadEdge;
  road.width = 12;
  const POINT roadPts[] = {{20, 225}, {90, 185}, {160, 215}, {230, 200}};
  kit::Gfx_DrawStyledPolyline(s, &road, roadPts, 4);

  // A filled circle from the span table.
  kit::Gfx_Circle(s, 22, 270, -120, 270, -120);
  kit::Gfx_FillSpans(s, 22, -120, -120, nullptr, Px(0x000060E0));

  // Two buildings: the taller one in front of the lower one behind it.
  const kit::BuildingPoint back[] = {
      {225, 200, 30}, {275, 195, 30}, {285, 170, 30}, {240, 168, 30}, {225, 200, 30}};
  const kit::BuildingPoint front[] = {
      {250, 232, 55}, {300, 228, 55}, {305, 205, 55}, {262, 200, 55}, {250, 232, 55}};
  const kit::Building low{back, 5, 120, 15, 0x00B09070, 0x00403020};
  const kit::Building high{front, 5, 260, 20, 0x007080C0, 0x00202840};
  kit::Gfx_ExtrudedPolygon(s, &low, 128);
  kit::Gfx_ExtrudedPolygon(s, &high, 128);
}

TEST(TestCard, PictureAndPixelHash) {
  Surface card(kWidth, kHeight, true);
  DrawCard(card);
  const std::filesystem::path dir = ROAVEL_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "draw_test_card.png").string();
  ASSERT_TRUE(Platform_SavePng(card.bitmap(), path.c_str())) << path;
  EXPECT_EQ(card.Hash(), 0x4cd0805f2b50a837ull) << "written to " << path;
  // Drawing the card again gives the same pixels.
  Surface again(kWidth, kHeight, true);
  DrawCard(again);
  EXPECT_EQ(again.Hash(), card.Hash());
}

}  // namespace
