// The junction view's buttons: names read within their field (rectangles,
// text heights and colours, font letters checked against the panel's
// fonts), the distance text, the approach bar either way, the road name,
// and the junction picture drawn once, copied at the button with its centre
// marker, and dropped when the maneuver changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/strip_font.h"
#include "kit/bitmap_file.h"
#include "kit/code_page.h"
#include "kit/draw_style.h"
#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "plugins/junc/junc.h"
#include "plugins/junc/junc_records.h"
#include "plugins/junc/junction_style.h"
#include "platform/platform.h"
#include "tests/kit/code_page_support.h"
#include "tests/plugins/junc_rig.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/code_page_writer.h"

namespace {

TEST(JuncButtonNames, NamesAreReadWithinTheirFields) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    char mode, kind, letter;
    bool hasRect;
    RECT rect;
    int32_t height;
    COLORREF colour;
  };
  const Case cases[] = {
      {"a distance in font 0 inside a rectangle", "BusJunc_ZW1D_0_R10_5_80_20_", true, '1', 'D', '0', true,
       {10, 5, 90, 25}, 16, 0xFFFFFF},
      {"a road name with its height and colour", "BusJunc_ZW0T___R0_0_100_30_H24_C255_0_0_", true, '0', 'T', '_',
       true, {0, 0, 100, 30}, 24, 0x0000FF},
      {"a bare picture button fills the button", "BusJunc_ZW2Z", true, '2', 'Z', 0, false, {}, 16, 0xFFFFFF},
      {"a rectangle with a letter for a number is left out", "BusJunc_ZW1D_0_R10_x_80_20_", true, '1', 'D', '0',
       false, {}, 16, 0xFFFFFF},
      {"a number past 16 bits is left out", "BusJunc_ZW1D_0_R99999999_0_80_20_", true, '1', 'D', '0', false, {},
       16, 0xFFFFFF},
      {"a rectangle of no width is left out", "BusJunc_ZW1Q_0_R0_0_0_20_", true, '1', 'Q', '0', false, {}, 16,
       0xFFFFFF},
      {"a colour beyond a byte keeps white", "BusJunc_ZW1T_0_R0_0_9_9_H20_C300_0_0_", true, '1', 'T', '0', true,
       {0, 0, 9, 9}, 20, 0xFFFFFF},
      {"an unknown mode is no junction button", "BusJunc_ZW3D", false, 0, 0, 0, false, {}, 16, 0xFFFFFF},
      {"another prefix is no junction button", "BusWP_ZW1D_0_R0_0_9_9_", false, 0, 0, 0, false, {}, 16, 0xFFFFFF},
      {"a name cut short is no junction button", "BusJunc_ZW1", false, 0, 0, 0, false, {}, 16, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    JuncButtonName n;
    ASSERT_EQ(JuncButtonName_Parse(c.text, &n), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(n.mode, c.mode) << c.name;
    EXPECT_EQ(n.kind, c.kind) << c.name;
    EXPECT_EQ(n.letter, c.letter) << c.name;
    EXPECT_EQ(n.hasRect, c.hasRect) << c.name;
    if (c.hasRect) {
      EXPECT_EQ(n.rect.left, c.rect.left) << c.name;
      EXPECT_EQ(n.rect.top, c.rect.top) << c.name;
      EXPECT_EQ(n.rect.right, c.rect.right) << c.name;
      EXPECT_EQ(n.rect.bottom, c.rect.bottom) << c.name;
    }
    EXPECT_EQ(n.textHeight, c.height) << c.name;
    EXPECT_EQ(n.colour, c.colour) << c.name;
  }
  JuncButtonName n;
  EXPECT_FALSE(JuncButtonName_Parse(nullptr, &n));
  // A name filling the whole command field without an end is read within it.
  char full[kOprtCommandSize];
  std::memset(full, '9', sizeof full);
  std::memcpy(full, "BusJunc_ZW1D_0_R", 16);
  EXPECT_TRUE(JuncButtonName_Parse(full, &n));
  EXPECT_FALSE(n.hasRect);
}

TEST(JuncButtonNames, FontLettersNameOnlyFontsThePanelHas) {
  auto panel = std::make_unique<OprtShared>();
  static BmpFont fonts[kOprtGlyphFonts];  // never drawn with
  for (int i = 0; i < kOprtGlyphFonts; ++i) panel->glyphFonts[i] = fonts + i;
  struct Case {
    char letter;
    int index;  // -1 none
  };
  const Case cases[] = {{'0', 0}, {'8', 8}, {'9', -1}, {'A', 10}, {'Y', 34}, {'Z', -1}, {'a', -1}, {'_', -1}, {0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(Junc_LetterFont(panel.get(), c.letter), c.index < 0 ? nullptr : fonts + c.index) << c.letter;
  panel->glyphFonts[10] = nullptr;
  EXPECT_EQ(Junc_LetterFont(panel.get(), 'A'), nullptr) << "a font the skin lacks";
  EXPECT_EQ(Junc_LetterFont(nullptr, '0'), nullptr);
}

// The engine of these tests: a T junction at (0, 0) reached from the south,
// the route turning east.
JunctionCacheEntry g_entry{};
int32_t IsRoad(kit::ObjId) { return 1; }
void Geometry(MapView*, int32_t, float, float* t, float*, float*) { *t = 90; }
void Arms(MapView*, int32_t, int32_t*, float, float, int32_t, int32_t) {}
void Merge(const int32_t*, int32_t*, int32_t*) {}
JunctionCacheEntry* Roads(int32_t, MapHandle, int32_t, int32_t, float, float, int32_t) { return &g_entry; }
int32_t Kind(const char*, const char*) { return 1; }
char* Style(MapView*, int32_t) { return nullptr; }
int32_t Control(int32_t code, void*, void*, void* a3, intptr_t) {
  void* fn = nullptr;
  switch (code) {
    case 28: fn = reinterpret_cast<void*>(&IsRoad); break;
    case 29: fn = reinterpret_cast<void*>(&Geometry); break;
    case 30: fn = reinterpret_cast<void*>(&Arms); break;
    case 31: fn = reinterpret_cast<void*>(&Merge); break;
    case 32: fn = reinterpret_cast<void*>(&Roads); break;
    case 80: fn = reinterpret_cast<void*>(&Kind); break;
    case 81: fn = reinterpret_cast<void*>(&Style); break;
    default: return 0;
  }
  std::memcpy(a3, &fn, sizeof fn);
  return 0;
}

class JuncButtons : public ::testing::Test {
 protected:
  JuncButtons() : rig_(&Control) {
    g_entry = JunctionCacheEntry{};
    g_entry.map = reinterpret_cast<MapHandle>(&g_entry);
    for (JunctionRoad& r : g_entry.roads) r.link = -1;
    g_entry.roads[0] = Road(180, 10, 0, -100);
    g_entry.roads[1] = Road(270, 12, 100, 0);
    g_entry.roads[2] = Road(90, 13, -100, 0);
    points_[0] = {0, -100};
    points_[1] = {0, 0};
    points_[2] = {100, 0};
    for (int i = 0; i < 3; ++i) {
      steps_[i].nodeIndex = 10 + i;
      steps_[i].firstPoint = i;
    }
    std::strcpy(steps_[0].roadName, "Main St");
    std::strcpy(steps_[1].roadName, "East Rd");
    leg_.pointCount = 3;
    leg_.points = points_;
    leg_.stepCount = 3;
    leg_.steps = steps_;
    rig_.route().currentResult = &leg_;
    ManeuverEntry& m = rig_.maneuvers()[0];
    m.valid = 1;
    m.spokenDistances[0] = 500;
    m.routeStep = 0;
    m.turnClass = 1;
    rig_.maneuvers()[1].turnClass = 2;
    rig_.route().nextManeuverDistance = 400;
    Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  }
  static JunctionRoad Road(float bearing, int32_t link, float x, float y) {
    JunctionRoad r{};
    r.bearing = bearing;
    r.link = link;
    r.x = x;
    r.y = y;
    return r;
  }
  int32_t Draw(OprtButton* b, HDC dc = nullptr) { return Junc_OnDrawButtonHdc(dc, 1, b, b->command); }
  static OprtButton Button(const char* name, RECT rect) {
    OprtButton b{};
    std::strncpy(b.command, name, sizeof b.command - 1);
    b.rect = rect;
    b.enabled = 1;
    b.type = 1;
    return b;
  }

  junctest::JuncRig rig_;
  MapPointF points_[3];
  RouteStep steps_[3]{};
  RouteResult leg_{};
};

TEST_F(JuncButtons, TheDistanceIsTheOneLeftASecondOfTravelAhead) {
  struct Case {
    const char* name;
    float metres;
    int16_t speed;
    int32_t units;
    const char* text;
  };
  const Case cases[] = {
      {"1,234 m at 36 km/h reads 1.2 km", 1234, 36, 0, "1.2 km"},
      {"456 m standing reads 450 m", 456, 0, 0, "450 m"},
      {"110 m at 36 km/h in miles reads 330 ft", 110, 36, 1, "330 ft"},
      {"5 m at 72 km/h is not below 0", 5, 72, 0, "0 m"},
  };
  OprtButton b = Button("BusJunc_ZW1D_0_R0_0_100_20_", RECT{0, 0, 100, 20});
  for (const Case& c : cases) {
    rig_.texts.clear();
    rig_.route().nextManeuverDistance = c.metres;
    rig_.gps().speed = c.speed;
    rig_.view().unitMode = c.units;
    EXPECT_EQ(Draw(&b), 1) << c.name;
    ASSERT_EQ(rig_.texts.size(), 1u) << c.name;
    EXPECT_EQ(rig_.texts[0], c.text) << c.name;
  }
}

// The approach bar on a real 565 surface: the button's pressed image, whose
// every column and row differ in colour (pixel x, y is y << 6 | x, one of
// them the key white), is blitted from its top-left at the rectangle's
// top-left over the part the fraction ahead gives, white left out.
TEST_F(JuncButtons, TheBarShowsItsImageFromTheTopLeftOverThePartAheadEitherWay) {
  constexpr int kImage = 40, kSide = 60;
  constexpr uint16_t kGround = 0xF000, kWhite = 0xFFFF;
  void* imageBits = nullptr;
  HBITMAP image = kit::Gfx_CreateDib565(kImage, kImage, &imageBits);
  ASSERT_TRUE(image);
  auto* face = static_cast<uint16_t*>(imageBits);
  for (int y = 0; y < kImage; ++y)
    for (int x = 0; x < kImage; ++x) face[y * kImage + x] = static_cast<uint16_t>(y << 6 | x);
  face[2 * kImage + 3] = kWhite;
  kit::DibHeader header{};
  header.info.biSize = sizeof(BITMAPINFOHEADER);
  header.info.biWidth = kImage;
  header.info.biHeight = -kImage;
  header.info.biPlanes = 1;
  header.info.biBitCount = 16;
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(kSide, kSide, &bits);
  ASSERT_TRUE(target);
  auto* pixels = static_cast<uint16_t*>(bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  struct Case {
    const char* name;
    const char* command;
    RECT rect;
    float metres;  // of a first spoken distance of 500
    int shownW, shownH;
  };
  const RECT tall{10, 5, 26, 45}, wide{5, 10, 45, 26};  // 16 x 40 and 40 x 16
  const Case cases[] = {
      {"tall, a quarter ahead: 1 - f of the height", "BusJunc_ZW1Q_0", tall, 125, 16, 30},
      {"tall, three quarters ahead", "BusJunc_ZW1Q_0", tall, 375, 16, 10},
      {"tall reversed, a quarter ahead: f of it", "BusJunc_ZW1Q_B", tall, 125, 16, 10},
      {"tall reversed, three quarters ahead", "BusJunc_ZW1Q_B", tall, 375, 16, 30},
      {"wide, a quarter ahead: f of the width", "BusJunc_ZW1Q_0", wide, 125, 10, 16},
      {"wide, three quarters ahead", "BusJunc_ZW1Q_0", wide, 375, 30, 16},
      {"wide reversed, a quarter ahead: 1 - f of it", "BusJunc_ZW1Q_B", wide, 125, 30, 16},
      {"wide reversed, three quarters ahead", "BusJunc_ZW1Q_B", wide, 375, 10, 16},
  };
  for (const Case& c : cases) {
    std::fill(pixels, pixels + kSide * kSide, kGround);
    rig_.route().nextManeuverDistance = c.metres;
    OprtButton b = Button(c.command, c.rect);
    b.pressedImage = &header;
    b.pressedBitmap = image;
    ASSERT_EQ(Draw(&b, dc), 1) << c.name;
    int wrong = 0;
    for (int y = 0; y < kSide && wrong < 5; ++y)
      for (int x = 0; x < kSide && wrong < 5; ++x) {
        const int ix = x - c.rect.left, iy = y - c.rect.top;
        const bool shown = ix >= 0 && iy >= 0 && ix < c.shownW && iy < c.shownH;
        uint16_t want = shown ? face[iy * kImage + ix] : kGround;
        if (want == kWhite) want = kGround;
        if (pixels[y * kSide + x] != want) {
          ++wrong;
          ADD_FAILURE() << c.name << ": pixel " << x << ", " << y << " is " << pixels[y * kSide + x] << ", not "
                        << want;
        }
      }
  }
  // No first spoken distance: no bar.
  std::fill(pixels, pixels + kSide * kSide, kGround);
  rig_.maneuvers()[0].spokenDistances[0] = 0;
  OprtButton b = Button("BusJunc_ZW1Q_0", tall);
  b.pressedImage = &header;
  b.pressedBitmap = image;
  Draw(&b, dc);
  EXPECT_EQ(std::count(pixels, pixels + kSide * kSide, kGround), kSide * kSide) << "no first spoken distance";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(image);
}

TEST_F(JuncButtons, TheRoadNameIsDrawnInItsHeightAndColour) {
  OprtButton b = Button("BusJunc_ZW1T___R0_0_200_30_H24_C0_255_0_", RECT{0, 0, 200, 30});
  rig_.nextRoad = "East Rd";
  Draw(&b);
  ASSERT_EQ(rig_.texts.size(), 1u);
  EXPECT_EQ(rig_.texts[0], "East Rd");
  EXPECT_EQ(rig_.textHeights[0], 24);
  EXPECT_EQ(rig_.textColours[0], 0x00FF00u);
  rig_.nextRoad.clear();
  Draw(&b);
  EXPECT_EQ(rig_.texts.size(), 1u) << "no name, nothing drawn";
}

// The map's code page 1252 for the road names, from the system's iconv.
bool LoadCp1252(const test::DeviceRoot& root, cptest::Table* table) {
  tools::CodePageFileWriter cp1252;
  return tools::SingleByteCodePageFromIconv("CP1252", &cp1252) && cptest::Load(root, table->t, cp1252, 1252) == 1252;
}

// Without a text engine of the engine's own (no dot-matrix fonts, no
// TrueType engine), the road name is widened and drawn in a GDI font made
// from the engine's map font at the text height (kept while the height
// stays), centred on one line; the DC gets its own font back.
TEST_F(JuncButtons, WithoutATextEngineTheRoadNameIsDrawnInAFontOfItsHeight) {
  test::DeviceRoot root;
  cptest::Table table;
  ASSERT_TRUE(LoadCp1252(root, &table));
  rig_.base().engine->codePage = table.t;
  rig_.api().CodePage_AnsiToWideBuf = &kit::CodePage_AnsiToWideBuf;
  rig_.draw().dotFonts = nullptr;
  const std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), rig_.draw().labelFont.lfFaceName);
  rig_.nextRoad = "Carrer d\x92\xC0ngel";
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(200, 40, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  struct Case {
    const char* name;
    const char* command;
    int32_t height;
    bool sameFont;
  };
  const Case cases[] = {
      {"a font made at 24 pixels", "BusJunc_ZW1T___R0_0_200_30_H24_C0_255_0_", 24, false},
      {"kept for the same height", "BusJunc_ZW1T___R0_0_200_30_H24_C0_255_0_", 24, true},
      {"made again for another", "BusJunc_ZW1T___R0_0_200_30_H30_C0_255_0_", 30, false},
  };
  HFONT last = nullptr;
  for (const Case& c : cases) {
    rig_.texts.clear();
    Platform_ClearDrawText();
    OprtButton b = Button(c.command, RECT{0, 0, 200, 30});
    Draw(&b, dc);
    EXPECT_TRUE(rig_.texts.empty()) << c.name << ": not through the engine's text";
    ASSERT_EQ(Platform_DrawTextCount(), 1) << c.name;
    WCHAR text[64] = {};
    UINT format = 0;
    ASSERT_TRUE(Platform_GetDrawText(0, nullptr, text, 64, nullptr, &format)) << c.name;
    EXPECT_EQ(std::u16string(text), u"Carrer d\u2019\u00C0ngel") << c.name;
    EXPECT_EQ(format, 37u) << c.name << ": centred on one line";
    EXPECT_EQ(Junc_State()->fontHeight, c.height) << c.name;
    LOGFONTW made{};
    ASSERT_TRUE(GetObjectW(Junc_State()->font, sizeof made, &made)) << c.name;
    EXPECT_EQ(made.lfHeight, c.height) << c.name;
    EXPECT_EQ(made.lfWeight, 400) << c.name;
    EXPECT_EQ(Junc_State()->font == last, c.sameFont) << c.name;
    last = Junc_State()->font;
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before) << c.name << ": the DC's font given back";
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

// A road name in the map's code page (here 1252, a Catalan name with a
// typographic apostrophe, byte 0x92, and a capital A grave, byte 0xC0) is
// widened through the code page for a strip font: the apostrophe is
// U+2019, which a byte taken as a character (U+0092) would miss.
TEST_F(JuncButtons, ACodePageRoadNameIsWidenedForTheStripFont) {
  test::DeviceRoot root;
  cptest::Table table;
  ASSERT_TRUE(LoadCp1252(root, &table));
  rig_.base().engine->codePage = table.t;
  rig_.api().CodePage_AnsiToWideBuf = &kit::CodePage_AnsiToWideBuf;
  // Glyphs: A grave 4 red columns, the apostrophe 6 green ones.
  tools::BmpPicture strip;
  strip.width = 10;
  strip.height = 5;
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) strip.colours.push_back(x < 4 ? 0x0000FFu : 0x00FF00u);
  test::WriteHostFile(root.Host("Road.B"), tools::Bmp_WriteRgb(strip, 24));
  test::WriteHostFile(root.Host("Road.R"), "2,\r\n192,4,\r\n8217,10,\r\n");
  kit::PkgArchive* cache = nullptr;
  BmpFont* font = BmpFont_Create(&cache, "\\Road");
  ASSERT_NE(font, nullptr);
  rig_.panel().glyphFonts[3] = font;
  rig_.nextRoad = "Carrer d\x92\xC0ngel";
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(100, 20, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  OprtButton b = Button("BusJunc_ZW1T_3_R0_0_100_20_", RECT{0, 0, 100, 20});
  Draw(&b, dc);
  EXPECT_TRUE(rig_.texts.empty()) << "the strip font, not the engine's text";
  const auto* pixels = static_cast<const uint16_t*>(bits);
  int red = 0, green = 0;
  for (int i = 0; i < 100 * 20; ++i) {
    red += pixels[i] == kit::Pixel565_FromRgb(0x0000FF);
    green += pixels[i] == kit::Pixel565_FromRgb(0x00FF00);
  }
  EXPECT_EQ(red, 4 * 5) << "A grave";
  EXPECT_EQ(green, 6 * 5) << "the apostrophe, U+2019";
  rig_.panel().glyphFonts[3] = nullptr;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  BmpFont_Free(&font);
  kit::Pkg_Close(cache);
}

// The clone's style block as the restyling leaves it: every road layer
// grey with a yellow border; at a junction on plain roads (first side word
// set) the road layers of other kinds than plain (1) and roundabout (9)
// are switched off.
StyleBlock g_block{};
StyleBlock* BlockOf(MapView*) { return &g_block; }
char g_label[4] = "";
char* LabelOf(MapView*, int32_t classCode) {
  std::snprintf(g_label, sizeof g_label, "%d", classCode == 203 ? 2 : classCode == 204 ? 9 : 1);
  return g_label;
}
int32_t KindOfLabel(const char* label, const char*) { return label ? std::atoi(label) : 1; }

TEST_F(JuncButtons, TheClonedViewIsRestyledForThePicture) {
  rig_.api().Api_ViewStyleBlock = &BlockOf;
  JuncState* s = Junc_State();
  s->engine.classStyle = &LabelOf;
  s->engine.roadKind = &KindOfLabel;
  struct Case {
    const char* name;
    int32_t firstSide;
    std::vector<int> off;  // layers switched off
  };
  const Case cases[] = {{"any junction: every road layer drawn", 0, {}},
                        {"on plain roads: the layer of kind 2 off, plain and roundabout kept", 1, {3}}};
  for (const Case& c : cases) {
    g_block = StyleBlock{};
    for (int layer = 0; layer < kStyleLayers; ++layer) Style_SetRoadMode(&g_block, layer, 1);
    JunctionRecord record;
    JunctionRecord_Reset(&record, 0);
    record.side[0] = c.firstSide;
    ASSERT_TRUE(JunctionStyle_Apply(s, nullptr, record)) << c.name;
    for (int layer = 0; layer < kStyleLayers; ++layer) {
      EXPECT_EQ(Style_RoadLine(&g_block, layer).colour, 0x808080u) << c.name << ", layer " << layer;
      EXPECT_EQ(Style_RoadColour(&g_block, layer), 0x00FFFFu) << c.name << ", layer " << layer;
      const bool off = std::find(c.off.begin(), c.off.end(), layer) != c.off.end();
      EXPECT_EQ(Style_RoadMode(&g_block, layer), off ? 0 : 1) << c.name << ", layer " << layer;
    }
  }
  rig_.api().Api_ViewStyleBlock = nullptr;
  EXPECT_FALSE(JunctionStyle_Apply(s, nullptr, JunctionRecord{})) << "no style block, nothing done";
}

// A roundabout's frame is anchored low, its exits above it.
TEST(JunctionFrame, ARoundaboutsNodeSitsAtFourFifthsOfTheHeight) {
  struct Case {
    int32_t before, after;
    POINT anchor;
  };
  const Case cases[] = {{1, 1, {140, 120}}, {9, 1, {140, 192}}, {1, -9, {140, 192}}, {5, 1, {140, 120}}};
  for (const Case& c : cases) {
    JunctionRecord r;
    JunctionRecord_Reset(&r, 0);
    r.kindBefore = c.before;
    r.kindAfter = c.after;
    const POINT at = Junction_FrameAnchor(r, 280, 240);
    EXPECT_EQ(at.x, c.anchor.x) << c.before << " " << c.after;
    EXPECT_EQ(at.y, c.anchor.y) << c.before << " " << c.after;
  }
}

// Counts the pixels of a colour inside and outside a rectangle.
struct Counts {
  int inside = 0;
  int outside = 0;
};
Counts Count(const uint16_t* pixels, int w, int h, RECT r, COLORREF colour) {
  Counts c;
  const uint16_t want = kit::Pixel565_FromRgb(colour);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[y * w + x] == want) (x >= r.left && x < r.right && y >= r.top && y < r.bottom ? c.inside : c.outside)++;
  return c;
}

TEST_F(JuncButtons, TheJunctionPictureIsDrawnOnceCopiedAtTheButtonAndDroppedForTheNextManeuver) {
  constexpr int kSide = 200;
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(kSide, kSide, &bits);
  ASSERT_TRUE(target);
  auto* pixels = static_cast<uint16_t*>(bits);
  std::fill(pixels, pixels + kSide * kSide, kit::Pixel565_FromRgb(0x202020));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT at{40, 40, 160, 160};
  OprtButton b = Button("BusJunc_ZW1Z", at);
  ASSERT_EQ(Draw(&b, dc), 1);
  JuncState* s = Junc_State();
  ASSERT_TRUE(s->picture) << "the picture is kept";
  EXPECT_EQ(rig_.panel().junctionViewState, kJuncPluginView);
  const Counts route = Count(pixels, kSide, kSide, at, 0x0000FF);
  EXPECT_GT(route.inside, 100) << "the route's arms in the route colour";
  EXPECT_EQ(route.outside, 0) << "nothing beyond the button";
  const Counts marker = Count(pixels, kSide, kSide, at, 0x00FF00);
  EXPECT_GE(marker.inside, 49) << "the centre marker, at least 7 x 7";
  const uint16_t green = kit::Pixel565_FromRgb(0x00FF00);
  EXPECT_EQ(pixels[100 * kSide + 100], green) << "the marker sits at the junction, the picture's centre";
  // The picture was drawn right of the incoming arm: east of the centre
  // (the route turns right), none west.
  EXPECT_GT(Count(pixels, kSide, kSide, RECT{110, 40, 160, 160}, 0x0000FF).inside, 20);
  EXPECT_EQ(Count(pixels, kSide, kSide, RECT{40, 40, 90, 95}, 0x0000FF).inside, 0);
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(target, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/junction_button.png").c_str());
  HBITMAP kept = s->picture;
  Draw(&b, dc);
  EXPECT_EQ(s->picture, kept) << "copied, not drawn again";
  // A new maneuver: the next paint hides the view, the next drawing drops
  // the old picture.
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  Draw(&b, dc);
  Junc_OnPaintBefore();
  Draw(&b, dc);
  EXPECT_NE(s->picture, kept);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

// A button whose image is 8-bit: its palette follows the header in the
// image record, and the picture is drawn over the image in its colours,
// read from a copy of the record no longer than it is.
TEST_F(JuncButtons, ThePictureLiesOverAPalettedButtonImage) {
  constexpr int kSide = 120;
  const COLORREF sky = 0x80C0F0;  // light orange (0x00BBGGRR)
  std::vector<uint8_t> record(kit::kDibAlphaAt);  // the header and 256 colours, nothing more
  auto* header = reinterpret_cast<kit::DibHeader*>(record.data());
  header->info.biSize = sizeof(BITMAPINFOHEADER);
  header->info.biWidth = kSide;
  header->info.biHeight = kSide;
  header->info.biPlanes = 1;
  header->info.biBitCount = 8;
  auto* palette = reinterpret_cast<RGBQUAD*>(record.data() + kit::kDibPaletteAt);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{0x80, 0xC0, 0xF0, 0};
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  std::memcpy(info.data(), record.data(), info.size());
  void* imageBits = nullptr;
  HBITMAP image = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &imageBits,
                                   nullptr, 0);
  ASSERT_TRUE(image);
  std::memset(imageBits, 0, kSide * kSide);
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(kSide, kSide, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  OprtButton b = Button("BusJunc_ZW1Z", RECT{0, 0, kSide, kSide});
  b.normalImage = header;
  b.normalBitmap = image;
  ASSERT_EQ(Draw(&b, dc), 1);
  const auto* pixels = static_cast<const uint16_t*>(bits);
  EXPECT_EQ(pixels[2 * kSide + 2], kit::Pixel565_FromRgb(sky)) << "the image's colour in a corner";
  EXPECT_EQ(pixels[60 * kSide + 80], kit::Pixel565_FromRgb(0x0000FF)) << "the road taken, east";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(image);
}

// A 16-bit button image with an alpha plane (its header marked): the
// picture keeps the plane, so where the image is transparent the map page
// shows through the junction view, arms and all, and where it is opaque
// the picture is copied whole.
TEST_F(JuncButtons, ThePictureKeepsTheButtonImagesAlphaPlane) {
  constexpr int kSide = 120;
  constexpr COLORREF kFace = 0x80C0F0, kPage = 0x202020;
  void* imageBits = nullptr;
  HBITMAP image = kit::Gfx_CreateDib565(kSide, kSide, &imageBits);
  ASSERT_TRUE(image);
  kit::Gfx_FillRectBitmap(image, &kFace, nullptr, 0, 0, kSide, kSide);
  // The header and, right after it, the plane: rows top-down, the left
  // half transparent, the right half opaque.
  std::vector<uint8_t> record(sizeof(kit::DibHeader) + kSide * kSide);
  auto* header = reinterpret_cast<kit::DibHeader*>(record.data());
  header->info.biSize = sizeof(BITMAPINFOHEADER);
  header->info.biWidth = kSide;
  header->info.biHeight = kSide;
  header->info.biPlanes = 1 + kit::kDibAlphaMarker;
  header->info.biBitCount = 16;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) record[sizeof(kit::DibHeader) + y * kSide + x] = x < kSide / 2 ? 0 : 255;
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(kSide, kSide, &bits);
  kit::Gfx_FillRectBitmap(target, &kPage, nullptr, 0, 0, kSide, kSide);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  OprtButton b = Button("BusJunc_ZW1Z", RECT{0, 0, kSide, kSide});
  b.normalImage = header;
  b.normalBitmap = image;
  ASSERT_EQ(Draw(&b, dc), 1);
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(target, ROAVEL_TEST_OUTPUT_DIR "/junction_alpha.png");
  const auto* pixels = static_cast<const uint16_t*>(bits);
  const uint16_t page = kit::Pixel565_FromRgb(kPage), route = kit::Pixel565_FromRgb(0x0000FF);
  int leftShown = 0, rightRoute = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (x < kSide / 2) leftShown += pixels[y * kSide + x] != page;
      if (x >= kSide / 2) rightRoute += pixels[y * kSide + x] == route;
    }
  // The centre marker is drawn over the copy, at the junction (60, 60).
  EXPECT_LE(leftShown, 8 * 8) << "the transparent half shows the page, but for the marker";
  EXPECT_EQ(pixels[2 * kSide + 100], kit::Pixel565_FromRgb(kFace)) << "the opaque half shows the face";
  EXPECT_GT(rightRoute, 100) << "and the road taken";
  EXPECT_EQ(header->info.biPlanes, 1 + kit::kDibAlphaMarker) << "the button's own header untouched";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(image);
}

// The non-white pixels of a strip of the cached picture reaching out from
// its centre (up, down, left or right), 15 pixels clear of the centre.
int ArmPixels(const JuncState* s, char side) {
  const int w = s->pictureSection.dsBm.bmWidth, h = std::abs(s->pictureSection.dsBm.bmHeight);
  const int stride = s->pictureSection.dsBm.bmWidthBytes / 2;
  const auto* p = static_cast<const uint16_t*>(s->pictureSection.dsBm.bmBits);
  const int cx = w / 2, cy = h / 2;
  RECT r{};
  switch (side) {
    case 'u': r = RECT{cx - 5, 0, cx + 6, cy - 15}; break;
    case 'd': r = RECT{cx - 5, cy + 16, cx + 6, h}; break;
    case 'l': r = RECT{0, cy - 5, cx - 15, cy + 6}; break;
    default: r = RECT{cx + 16, cy - 5, w, cy + 6}; break;
  }
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += p[y * stride + x] != 0xFFFF;
  return n;
}

// The incoming arm not found: the picture is still drawn, its arms turned
// by the incoming angle the record holds (the south road, bearing 180, lies
// down for a held 0 and left for a held 90; the side no road takes stays
// empty), and no arm is drawn in the route colour as the way in.
TEST_F(JuncButtons, WithoutItsIncomingArmThePictureTurnsByTheIncomingAngleHeld) {
  JunctionRecord current;
  Junc_CopyRecords(Junc_State(), &current, nullptr);
  ASSERT_EQ(current.inArm, 0) << "the fixture's junction";
  struct Case {
    const char* name;
    float incoming;
    char empty;     // the side no road is drawn on
    char wayIn;     // where the south road lies
    char wayOut;    // where the road taken (east, bearing 270) lies
  } const cases[] = {{"held 0", 0.0f, 'u', 'd', 'r'}, {"held 90", 90.0f, 'r', 'l', 'd'}};
  const OprtButton b = Button("BusJunc_ZW1Z", RECT{0, 0, 120, 120});
  for (const Case& c : cases) {
    JunctionRecord r = current;
    r.inArm = -1;
    r.incoming = c.incoming;
    JuncState* s = Junc_State();
    ASSERT_TRUE(Junction_DrawPicture(s, &b, r)) << c.name;
    EXPECT_EQ(ArmPixels(s, c.empty), 0) << c.name;
    EXPECT_GT(ArmPixels(s, c.wayIn), 40) << c.name << ": the road the car came by";
    EXPECT_GT(ArmPixels(s, c.wayOut), 40) << c.name << ": the road taken";
    // The route colour on the road taken only.
    const int w = 120, stride = s->pictureSection.dsBm.bmWidthBytes / 2;
    const auto* p = static_cast<const uint16_t*>(s->pictureSection.dsBm.bmBits);
    const uint16_t red = kit::Pixel565_FromRgb(0x0000FF);
    int onWayIn = 0, onWayOut = 0;
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        if (p[y * stride + x] != red) continue;
        const int dx = x - 60, dy = y - 60;
        const char side = std::abs(dx) > std::abs(dy) ? (dx > 0 ? 'r' : 'l') : (dy > 0 ? 'd' : 'u');
        if (std::abs(dx) < 12 && std::abs(dy) < 12) continue;  // the centre
        onWayIn += side == c.wayIn;
        onWayOut += side == c.wayOut;
      }
    EXPECT_EQ(onWayIn, 0) << c.name << ": no way in drawn";
    EXPECT_GT(onWayOut, 10) << c.name << ": the way out";
  }
}

// A map frame of our own: the clone's functions (control codes 33 to 37,
// 39 and 83) draw nothing and place the junction's node at the picture's
// middle and the next junction's node (x 500) where the case says.
kit::DrawSurface g_back{};
POINT g_nextAt{};
int32_t FrameBind(MapView*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                  void*, void*, void*) {
  return 1;
}
MapView* FrameClone(MapEngine*, MapView* source, int32_t, int32_t) { return source; }
int32_t FrameBuffers(MapView*, kit::DrawSurface** back, kit::DrawSurface** screen, HBITMAP* present) {
  *back = &g_back;
  *screen = &g_back;
  *present = g_back.bitmap;
  return 1;
}
int32_t FrameRender(MapView*) { return 1; }
int32_t FrameRelease(MapView*, intptr_t) { return 1; }
int32_t FramePolyline(const kit::DrawStyle*, MapView*, int32_t, const MapPointF*, const char*, intptr_t, float,
                      COLORREF, intptr_t, const void*) {
  return 1;
}
int32_t FramePlace(MapView*, int32_t* x, int32_t* y, float mapX, float) {
  const bool next = mapX == 500.0f;
  *x = next ? g_nextAt.x : 60;
  *y = next ? g_nextAt.y : 60;
  return 1;
}
int32_t FrameControl(int32_t code, void* a1, void* a2, void* a3, intptr_t a4) {
  void* fn = nullptr;
  switch (code) {
    case 33: fn = reinterpret_cast<void*>(&FrameBind); break;
    case 34: fn = reinterpret_cast<void*>(&FrameClone); break;
    case 35: fn = reinterpret_cast<void*>(&FrameBuffers); break;
    case 36: fn = reinterpret_cast<void*>(&FrameRender); break;
    case 37: fn = reinterpret_cast<void*>(&FrameRelease); break;
    case 39: fn = reinterpret_cast<void*>(&FramePolyline); break;
    case 83: fn = reinterpret_cast<void*>(&FramePlace); break;
    default: return Control(code, a1, a2, a3, a4);
  }
  std::memcpy(a3, &fn, sizeof fn);
  return 0;
}

// The next junction's node inside the map frame gets the marker's square
// on the button as the junction's own node does; outside it, none.
TEST_F(JuncButtons, TheNextJunctionsSquareIsDrawnOnTheButtonWhenTheFrameShowsIt) {
  constexpr int kSide = 120;
  void* backBits = nullptr;
  g_back.bitmap = kit::Gfx_CreateDib565(kSide, kSide, &backBits);
  ASSERT_TRUE(g_back.bitmap);
  GetObjectW(g_back.bitmap, sizeof g_back.section, &g_back.section);
  rig_.api().BaseApi_Control = &FrameControl;
  int viewStandIn = 0;
  rig_.view().mainView = reinterpret_cast<MapView*>(&viewStandIn);
  // The surface reaches past the button's right edge, where a square
  // drawn for a node the frame does not show would land.
  constexpr int kWide = 160;
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(kWide, kSide, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const auto* pixels = static_cast<const uint16_t*>(bits);
  const uint16_t green = kit::Pixel565_FromRgb(0x00FF00);
  auto squareAt = [&](POINT at) {
    int n = 0;
    for (int y = at.y - 3; y <= at.y + 3; ++y)
      for (int x = at.x - 3; x <= at.x + 3; ++x) n += pixels[y * kWide + x] == green;
    return n;
  };
  struct Case {
    const char* name;
    POINT next;
    bool marked;
  } const cases[] = {{"inside the frame", {90, 30}, true}, {"beyond its right edge", {130, 30}, false}};
  for (const Case& c : cases) {
    g_nextAt = c.next;
    JuncState* s = Junc_State();
    JunctionRecord current, next;
    Junc_CopyRecords(s, &current, nullptr);
    JunctionRecord_Reset(&next, 1);
    next.entry.map = current.entry.map;
    next.entry.x = 500.0f;
    OprtButton b = Button("BusJunc_ZW1Z", RECT{0, 0, kSide, kSide});
    ASSERT_TRUE(Junction_WantsMapFrame(current, rig_.maneuvers())) << c.name;
    ASSERT_TRUE(Junction_DrawPicture(s, &b, current, &next)) << c.name;
    s->blink = 0;
    JunctionPicture_Show(s, dc, &b);
    EXPECT_EQ(squareAt(POINT{60, 60}), 49) << c.name << ": the junction's node";
    if (c.marked) {
      EXPECT_EQ(squareAt(c.next), 49) << c.name;
    }
    int elsewhere = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kWide; ++x)
        elsewhere += pixels[y * kWide + x] == green && (std::abs(x - 60) > 3 || std::abs(y - 60) > 3) &&
                     (!c.marked || std::abs(x - c.next.x) > 3 || std::abs(y - c.next.y) > 3);
    EXPECT_EQ(elsewhere, 0) << c.name;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  rig_.view().mainView = nullptr;
  rig_.api().BaseApi_Control = &Control;
  DeleteObject(g_back.bitmap);
  g_back = kit::DrawSurface{};
}

}  // namespace
