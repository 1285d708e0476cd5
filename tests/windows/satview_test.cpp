// The satellite window on the real core: its layout text, the values as it
// prints them (degrees, altitude, 12-hour time, positions that are not
// numbers), the signal bars (SNR 60 full, 61 none), the window's loop
// (a key closes it, a tap switches to the map picture and back, the
// return area closes it, WM_QUIT closes it and reaches the host), and a
// real receiver's capture fed through the core's NMEA parsers. The bars
// and their numbers are compared with golden pictures (tests/windows/golden).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/rect_fields.h"
#include "core/base_api.h"
#include "core/gps_tail.h"
#include "kit/font_engine.h"
#include "tests/support/golden_picture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/nmea_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/satview_skin_maker.h"
#include "windows/satview/satview_draw.h"
#include "windows/satview/satview_window.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr COLORREF kSlot = 0x00404040, kFix = 0x0000C000, kNoFix = 0x000000C0;
constexpr uint16_t kSlotPixel = 0x4208, kFixPixel = 0x0600;

// The layouts of the tests: the status page 400 x 300 with its map picture
// at the top left, and the map page 600 x 400.
constexpr char kMainLayout[] =
    "255,255,255,16,0,0,\r\n"
    "A_Window,100,60,400,300,\r\n"
    "SNT,20,200,240,60,12,0,B,64,64,64,A,0,192,0,V,192,0,0,\r\n"
    "SNT_TxtRectA,20,262,240,16,\r\n"
    "MAP,10,10,120,60,112.3,30.0,0.2,0.1,A,255,0,0,V,0,0,255,\r\n"
    "C_Sky,280,150,100,100,7,\r\n"
    "N_Lat,140,10,250,20,\r\n"
    "E_Lon,140,32,250,20,\r\n"
    "H_Alt,140,54,250,20,\r\n"
    "V_Speed,140,76,250,20,\r\n"
    "T_Time,140,98,250,20,8,\r\n"
    "GPS_DATE_Rect,140,120,250,20,\r\n"
    "GPS_PDOP_Rect,10,80,120,20,\r\n"
    "GPS_HDOP_Rect,10,102,120,20,\r\n"
    "GPS_VDOP_Rect,10,124,120,20,\r\n"
    "ReturnRect,340,260,60,40,\r\n";
constexpr char kMapLayout[] =
    "255,255,255,16,0,0,\r\n"
    "A_Window,0,0,600,400,\r\n"
    "MAP,0,0,600,400,112.3,30.0,0.2,0.1,A,255,0,0,V,0,0,255,\r\n";

std::string Solid(int w, int h, uint32_t colour) {
  tools::BmpPicture p;
  p.width = w;
  p.height = h;
  p.colours.assign(static_cast<size_t>(w) * h, colour);
  return tools::Bmp_WriteRgb(p, 24);
}

// The core loaded by name with its engine started, a map window, and the
// satellite window's skin package in the language folder "cn\".
class SatviewRig {
 public:
  enum Skin { kNone, kTestLayouts, kMakers };
  explicit SatviewRig(Skin skin = kTestLayouts) {
    Platform_SetScreenSize(800, 480);
    fs::create_directories(root_.Host("Storage/cn"));
    if (skin == kMakers) {
      tools::LabelFace face;
      if (!face.Open(tools::SkinLabelFontPath())) throw std::runtime_error("no label font");
      tools::SkinFiles files;
      tools::MakeSatviewSkin({}, tools::DaySkinPalette(), face, {}, &files);
      tools::PkgWriter pkg;
      pkg.SetHeaderText("satellite window");
      for (const auto& [name, bytes] : files.members) pkg.Add(name, bytes);
      pkg.Save(root_.Host("Storage/cn/ROAVEL_SAT_VIEW_A.PKG"));
    }
    if (skin == kTestLayouts) {
      tools::PkgWriter pkg;
      pkg.SetHeaderText("satellite window");
      pkg.Add("GpsInfo.T", kMainLayout);
      pkg.Add("GpsInfo.B", Solid(400, 300, 0x00302010));
      pkg.Add("GpsInfo_D.B", Solid(400, 300, 0x0000FFFF));
      pkg.Add("GpsInfo_Map.T", kMapLayout);
      pkg.Add("GpsInfo_Map.B", Solid(600, 400, 0x00103020));
      pkg.Save(root_.Host("Storage/cn/ROAVEL_SAT_VIEW_A.PKG"));
    }
    module_ = LoadLibraryW(u"RoavelBaseDll.dll");
    auto load = module_ ? reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module_, "Load_RoavelBase")) : nullptr;
    core_ = load ? load() : nullptr;
    if (!core_) throw std::runtime_error("the core does not load");
    core_->module = core_->shared->module = module_;
    DrawState* draw = core_->shared->draw;
    draw->backWidth = 800;
    draw->backHeight = 480;
    core_->api->MapEngine_Start(core_->engine);
    std::strcpy(draw->skinFolder, "cn\\");
    std::strcpy(core_->shared->catalog->installDir, "\\Storage\\");
    if (fs::exists(kSans)) {
      test::WriteHostFile(root_.Host("Storage/font.ttf"), test::ReadHostFile(kSans));
      draw->fontEngine = kit::Font_Open("\\Storage\\font.ttf");
    }
    map_ = std::make_unique<test::Window>(RECT{0, 0, 800, 480}, WS_POPUP | WS_VISIBLE);
    core_->shared->view->mapWindow = map_->get();
    SetFocus(map_->get());  // keys go to the focused window
    handle_ = Satview_Load(core_, nullptr);
    if (!handle_) throw std::runtime_error("the satellite window does not load");
  }
  ~SatviewRig() {
    Satview_Exit(handle_);
    DrawState* draw = core_->shared->draw;
    kit::Font_Close(draw->fontEngine);
    draw->fontEngine = nullptr;
    auto exit = reinterpret_cast<int32_t (*)(BaseApiRecord*)>(GetProcAddress(module_, "Exit_RoavelBase"));
    if (exit) exit(core_);
    FreeLibrary(module_);
  }
  GpsRecord& gps() const { return *core_->shared->gps; }
  SatviewHandle* handle() const { return handle_; }
  SatviewDrawState* state() const { return handle_->draw; }
  BaseApiRecord* core() const { return core_; }
  const test::DeviceRoot& root() const { return root_; }

 private:
  test::DeviceRoot root_;
  HMODULE module_ = nullptr;
  BaseApiRecord* core_ = nullptr;
  std::unique_ptr<test::Window> map_;
  SatviewHandle* handle_ = nullptr;
};

void FillSatellites(GpsRecord& gps) {
  std::memset(gps.satellites, 0, sizeof gps.satellites);
  gps.satellites[0] = {5, 45, 90, 60.0f};    // full bar
  gps.satellites[1] = {7, 30, 200, 61.0f};   // out of range: an empty column
  gps.satellites[2] = {9, 80, 10, 30.0f};    // half a bar
  gps.satellites[3] = {0, 0, 0, 0.0f};       // no number, no signal: no column
  gps.satellites[4] = {12, 10, 300, 15.0f};  // a quarter, in the third column
  gps.status = 'A';
  gps.lon = 112.31f;
  gps.lat = 30.02f;
  gps.altitude = 5.05f;
  gps.speed = 42;
  gps.utcTime = SYSTEMTIME{2026, 12, 2, 15, 4, 5, 6, 0};
  GpsTail_PutU16(&gps, kGpsTailPdop, 1.8);
  GpsTail_PutU16(&gps, kGpsTailVdop, 2.4);
  gps.hdop = 0.9f;
}

TEST(SatviewText, ValuesAsTheWindowPrintsThem) {
  char text[kSatviewTextSize];
  struct Time {
    int hour;
    int hour12;
    const char* want;
  };
  for (const Time& t : {Time{12, 1, "12:34:56 am"}, Time{0, 1, "00:34:56 am"}, Time{13, 1, "01:34:56 pm"},
                        Time{23, 1, "11:34:56 pm"}, Time{13, 0, "13:34:56"}}) {
    SYSTEMTIME st{2026, 1, 0, 1, static_cast<WORD>(t.hour), 34, 56, 0};
    Satview_FormatTime(st, t.hour12, text);
    EXPECT_STREQ(text, t.want);
  }
  struct Altitude {
    float metres;
    bool strip;
    const char* want;
  };
  for (const Altitude& a : {Altitude{5.05f, true, "5.05 m"}, Altitude{-3.5f, true, "-3.50 m"},
                            Altitude{5.05f, false, "+5.05 m"}, Altitude{NAN, true, "0.00 m"},
                            Altitude{1e30f, false, "+0.00 m"}}) {
    Satview_FormatAltitude(a.metres, a.strip, text);
    EXPECT_STREQ(text, a.want) << a.metres;
  }
  struct Angle {
    double value;
    const char* want;
  };
  for (const Angle& a : {Angle{30.515625, "30\x0f" "30'56\""}, Angle{-0.515625, "0\x0f" "30'56\""},
                         Angle{-112.25, "-112\x0f" "15'00\""}, Angle{NAN, "0\x0f" "00'00\""},
                         Angle{1e300, "0\x0f" "00'00\""}}) {
    Satview_FormatDms(a.value, text);
    EXPECT_STREQ(text, a.want) << a.value;
    int32_t d = 0, m = 0;
    double s = 0;
    Satview_SplitDegrees(a.value, &d, &m, &s);
    EXPECT_GE(s, 0.0) << "seconds are never negative: " << a.value;
    EXPECT_GE(m, 0) << a.value;
  }
}

TEST(SatviewText, DilutionsOfPrecisionToOneDecimalAndDashesWhenNoneCame) {
  struct Case {
    double value;
    const char* want;
  } const cases[] = {{1.8, "1.8"},  {0.94, "0.9"}, {11.75, "11.8"}, {99.99, "100.0"}, {0.0, "--"},
                     {-1.0, "--"},  {NAN, "--"},   {INFINITY, "--"}, {1e9, "--"}};
  char text[kSatviewTextSize];
  for (const Case& c : cases) {
    Satview_FormatDop(c.value, text);
    EXPECT_STREQ(text, c.want) << c.value;
  }
}

TEST(SatviewLayout, TheDilutionsHaveTheirOwnKeysThatLeaveTheSpeedAndAltitudeAlone) {
  SatviewLayout l{};
  SatviewLayout_Reset(&l);
  std::string text = kMainLayout;
  SatviewLayout_Parse(&l, text.data());
  EXPECT_EQ(l.pdopRect.left, 10);
  EXPECT_EQ(l.pdopRect.bottom, 100);
  EXPECT_EQ(l.hdopRect.top, 102);
  EXPECT_EQ(l.vdopRect.right, 130);
  EXPECT_EQ(l.speedRect.top, 76) << "the speed keeps its row";
  EXPECT_EQ(l.altRect.top, 54) << "the altitude keeps its row";
  // A layout without them shows none.
  SatviewLayout_Reset(&l);
  std::string plain = "0,0,0,\nV_Speed,1,2,3,4,\n";
  SatviewLayout_Parse(&l, plain.data());
  EXPECT_EQ(l.pdopRect.right, l.pdopRect.left);
  EXPECT_EQ(l.vdopRect.right, l.vdopRect.left);
}

TEST(SatviewLayout, TheSkinMakersLayoutPlacesTheDilutionsAndFitsWhatTheWindowReads) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  tools::SkinFiles files;
  ASSERT_TRUE(tools::MakeSatviewSkin({}, tools::DaySkinPalette(), face, {}, &files));
  std::string text = files.members.at("GpsInfo.T");
  EXPECT_LT(text.size(), static_cast<size_t>(kSatviewLayoutBytes)) << "the window reads 1,024 bytes";
  SatviewLayout l{};
  SatviewLayout_Reset(&l);
  SatviewLayout_Parse(&l, text.data());
  for (const RECT& r : {l.pdopRect, l.hdopRect, l.vdopRect}) {
    EXPECT_GT(r.right - r.left, 100) << "a cell wide enough for its label and value";
    EXPECT_EQ(r.top, l.dateRect.bottom) << "on the row under the date";
    EXPECT_LT(r.bottom, l.skyRect.top) << "above the sky plot";
  }
  EXPECT_LE(l.pdopRect.right, l.hdopRect.left);
  EXPECT_LE(l.hdopRect.right, l.vdopRect.left);
}

TEST(SatviewLayout, TheLayoutTextAndItsKeys) {
  SatviewLayout l{};
  SatviewLayout_Reset(&l);
  std::string text = kMainLayout;
  SatviewLayout_Parse(&l, text.data());
  EXPECT_EQ(l.textColour, 0x00FFFFFFu);
  EXPECT_EQ(l.textHeight, 16);
  EXPECT_EQ(l.window.left, 100);
  EXPECT_EQ(l.window.right, 500);
  EXPECT_EQ(l.barRect.bottom, 260);
  EXPECT_EQ(l.barCount, 12);
  EXPECT_EQ(l.barSlot, kSlot);
  EXPECT_EQ(l.barFix, kFix);
  EXPECT_EQ(l.barNoFix, kNoFix);
  EXPECT_FLOAT_EQ(l.centreLon, 112.3f);
  EXPECT_FLOAT_EQ(l.heightDegrees, 0.1f);
  EXPECT_EQ(l.dotFix, 0x000000FFu);
  EXPECT_EQ(l.skyDotRadius, 7);
  EXPECT_FLOAT_EQ(l.timeZoneHours, 8.0f);
  EXPECT_EQ(l.returnRect.left, 340);
  EXPECT_EQ(l.numberRect.bottom, 278);
  // Bar counts of 0 and 13 keep the one before; a small dot radius becomes 5.
  for (const char* line : {"0,0,0,\nSNT,0,0,10,10,0,0,\nC,0,0,10,10,2,\n",
                           "0,0,0,\nSNT,0,0,10,10,13,0,\n"}) {
    std::string t = line;
    SatviewLayout_Reset(&l);
    SatviewLayout_Parse(&l, t.data());
    EXPECT_EQ(l.barCount, 12);
  }
  EXPECT_EQ(l.skyDotRadius, 0);
  std::string t = "0,0,0,\nC,0,0,10,10,2,\nhour12,1,\nDrawNEHVT_Title,0,\n";
  SatviewLayout_Parse(&l, t.data());
  EXPECT_EQ(l.skyDotRadius, 5);
  EXPECT_EQ(l.hour12, 1);
  EXPECT_EQ(l.titles, 0);
}

TEST(SatviewDraw, BarsAtSnr60AreFullAndAt61Empty) {
  SatviewLayout l{};
  SatviewLayout_Reset(&l);
  std::string text = kMainLayout;
  SatviewLayout_Parse(&l, text.data());
  void* bits = nullptr;
  HBITMAP bitmap = kit::Gfx_CreateDib565(400, 300, &bits);
  DIBSECTION ds{};
  GetObjectW(bitmap, sizeof ds, &ds);
  kit::SurfaceRows rows;
  ASSERT_TRUE(kit::Gfx_SectionRows(&ds, &rows));
  GpsRecord gps{};
  FillSatellites(gps);
  int32_t seen = 0;
  int numbers = 0;
  Satview_DrawBars(rows, l, gps, &seen, [](void* n, const char*, const RECT&) { ++*static_cast<int*>(n); },
                   &numbers);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(numbers, 3) << "one number per bar drawn";
  // Columns of 20 pixels, bars 16 wide, 60 high (200..259).
  auto at = [&](int x, int y) { return rows.Row(y)[x]; };
  EXPECT_EQ(at(20, 200), kFixPixel) << "SNR 60: the whole height";
  EXPECT_EQ(at(35, 259), kFixPixel);
  EXPECT_EQ(at(36, 259), 0) << "between bars";
  EXPECT_EQ(at(40, 259), kSlotPixel) << "SNR 61: the slot only";
  EXPECT_EQ(at(60, 230), kFixPixel) << "SNR 30: half";
  EXPECT_EQ(at(60, 229), kSlotPixel);
  EXPECT_EQ(at(80, 245), kFixPixel) << "the number-0 entry took no column";
  EXPECT_EQ(at(80, 244), kSlotPixel);
  EXPECT_EQ(at(100, 259), kSlotPixel) << "no satellite in the fifth column";
  // Without a fix the other colour.
  gps.status = 'V';
  Satview_DrawBars(rows, l, gps, &seen, nullptr, nullptr);
  EXPECT_EQ(at(20, 200), 0xC000) << "red without a fix";
  DeleteObject(bitmap);
  // A position that is not a number or lies far off has no dot.
  POINT p{};
  EXPECT_TRUE(Satview_DotPoint(l, 112.3f, 30.0f, &p));
  EXPECT_EQ(p.x, 70);
  EXPECT_EQ(p.y, 40);
  EXPECT_FALSE(Satview_DotPoint(l, NAN, 30.0f, &p));
  EXPECT_FALSE(Satview_DotPoint(l, 1e30f, 30.0f, &p));
  EXPECT_FALSE(Satview_DotPoint(l, 112.3f, std::numeric_limits<float>::infinity(), &p));
  // Nor one past the int32 range of a corrupt map rectangle (one the
  // layout reader would hold to the skin range: set in the record).
  std::string whole = "0,0,0,\nMAP,0,0,100,100,0,0,360,180,\n";
  SatviewLayout_Parse(&l, whole.data());
  l.mapRect = RECT{0, 0, 2147483647, 2147483647};
  EXPECT_FALSE(Satview_DotPoint(l, 300.0f, 0.0f, &p));
  EXPECT_TRUE(Satview_DotPoint(l, 10.0f, 0.0f, &p));
  // Read from a layout, such a rectangle is held to the skin range: the dot
  // lies within it, far off the window.
  std::string huge = "0,0,0,\nMAP,0,0,2147483647,2147483647,0,0,360,180,\n";
  SatviewLayout_Parse(&l, huge.data());
  EXPECT_EQ(l.mapRect.right, kSkinCoordMax);
  ASSERT_TRUE(Satview_DotPoint(l, 300.0f, 0.0f, &p));
  EXPECT_GT(p.x, 800);
}

TEST(SatviewDraw, WithAFixTheSatellitesTheFixUsesAreToldFromThoseItDoesNot) {
  SatviewLayout l{};
  SatviewLayout_Reset(&l);
  std::string text = kMainLayout;
  SatviewLayout_Parse(&l, text.data());
  GpsRecord gps{};
  FillSatellites(gps);
  const struct {
    const char* name;
    char status;
    int fixMode;  // 0: the receiver sent no GSA
    bool firstUsed;
    COLORREF first, third;
  } cases[] = {
      {"no GSA: every satellite in the fix colour", 'A', 0, false, l.barFix, l.barFix},
      {"a GSA names the first", 'A', 3, true, l.barFix, l.barNoFix},
      {"a GSA names none", 'A', 2, false, l.barNoFix, l.barNoFix},
      {"no fix: none", 'V', 3, true, l.barNoFix, l.barNoFix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gps.status = c.status;
    gps.label[kGpsTailFixMode] = static_cast<char>(c.fixMode);
    GpsRecord_MarkUsed(&gps, 0, c.firstUsed);
    EXPECT_EQ(Satview_SatelliteColour(l, gps, 0), c.first);
    EXPECT_EQ(Satview_SatelliteColour(l, gps, 2), c.third);
  }
  ASSERT_NE(l.barFix, l.barNoFix);
}

// A 400 x 300 picture to draw into, freed with the test.
struct TestPicture {
  TestPicture(const TestPicture&) = delete;
  TestPicture& operator=(const TestPicture&) = delete;
  HBITMAP bitmap = nullptr;
  DIBSECTION ds{};  // the rows point into it
  kit::SurfaceRows rows;
  TestPicture() {
    void* bits = nullptr;
    bitmap = kit::Gfx_CreateDib565(400, 300, &bits);
    GetObjectW(bitmap, sizeof ds, &ds);
    kit::Gfx_SectionRows(&ds, &rows);
  }
  ~TestPicture() { DeleteObject(bitmap); }
};

TEST(SatviewDraw, SkyDotsOfACorruptSkyRectangleAreDroppedNotOverflowed) {
  TestPicture picture;
  const kit::SurfaceRows& rows = picture.rows;
  ASSERT_NE(rows.height, 0);
  GpsRecord gps{};
  FillSatellites(gps);
  // Sky rectangles past int32 are set in the record: the layout reader
  // holds what it reads to the skin range.
  constexpr int32_t kMin = -2147483647 - 1, kMax = 2147483647;
  const struct {
    const char* layout;
    RECT sky;  // set after the layout when not empty
    int32_t radius;
    int numbers;
    int onThePicture;
  } cases[] = {
      {"0,0,0,\nC,0,0,200,200,7,\n", {}, 0, 4, 4},
      {"0,0,0,\nC,0,0,200,200,7,\n", {kMin, 2000000000, -1, kMax}, 7, 0, 0},  // the centre past int32
      {"0,0,0,\nC,0,0,200,200,7,\n", {0, 0, kMax, 10}, kMax, 0, 0},           // dots past int32
      // Held: the dots are placed, all of them off the picture.
      {"0,0,0,\nC,-2147483648,2000000000,2147483647,10,7,\n", {}, 0, 4, 0},
  };
  for (const auto& c : cases) {
    SatviewLayout l{};
    SatviewLayout_Reset(&l);
    std::string text = c.layout;
    SatviewLayout_Parse(&l, text.data());
    if (c.sky.left || c.sky.top || c.sky.right || c.sky.bottom) {
      l.skyRect = c.sky;
      l.skyDotRadius = c.radius;
    }
    struct Seen {
      int numbers = 0, onThePicture = 0;
    } seen;
    Satview_DrawSky(rows, l, gps,
                    [](void* context, const char*, const RECT& r) {
                      auto* s = static_cast<Seen*>(context);
                      ++s->numbers;
                      if (r.right > 0 && r.left < 400 && r.bottom > 0 && r.top < 300) ++s->onThePicture;
                    },
                    &seen);
    EXPECT_EQ(seen.numbers, c.numbers) << c.layout;
    EXPECT_EQ(seen.onThePicture, c.onThePicture) << c.layout;
  }
}

class SatviewWindowTest : public testing::Test {};

// The signal bars and the satellite numbers under them, as they were
// looked at, compared with their golden.
void ExpectBarsAsGolden(const SatviewDrawState* s, const char* name) {
  if (!fs::exists(kSans)) return;  // the numbers' font
  const RECT& b = s->layout.barRect;
  const RECT& n = s->layout.numberRect;
  const RECT area{std::min(b.left, n.left) - 2, std::min(b.top, n.top) - 2, std::max(b.right, n.right) + 2,
                  std::max(b.bottom, n.bottom) + 2};
  EXPECT_EQ(test::CompareWithGolden(s->surface.dc, area, test::GoldenPath("windows", name)), "");
}

TEST_F(SatviewWindowTest, AKeyClosesTheWindowAndTapsSwitchToTheMapAndBack) {
  SatviewRig rig;
  FillSatellites(rig.gps());
  test::ModalDriver driver;
  SatviewDrawState* s = rig.state();
  int32_t shown = -1;
  const int32_t result = driver.Run(
      [&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
      [&] {
        driver.Wait(50);
        shown = rig.handle()->window->window != nullptr;
        EXPECT_EQ(s->layout.window.right - s->layout.window.left, 400) << "the background's size";
        EXPECT_NE(s->surface.bitmap, nullptr) << "painted";
#ifdef ROAVEL_TEST_OUTPUT_DIR
        fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/satview");
        Platform_SavePng(s->surface.bitmap, ROAVEL_TEST_OUTPUT_DIR "/satview/status.png");
#endif
        // SNR 60 a full bar, 61 an empty column without its number, 30 half,
        // the number-0 entry no column, 15 a quarter.
        ExpectBarsAsGolden(s, "satview-bars.png");
        // Each label stands at the left of its value's rectangle, apart
        // from the value at its right.
        if (fs::exists(kSans)) {
          DIBSECTION section{};
          ASSERT_EQ(GetObjectW(s->surface.bitmap, sizeof section, &section), static_cast<int>(sizeof section));
          const auto* bits = static_cast<const uint16_t*>(section.dsBm.bmBits);
          const int32_t stride = section.dsBm.bmWidthBytes / 2;
          for (const RECT& r : {s->layout.latRect, s->layout.lonRect, s->layout.altRect, s->layout.speedRect,
                                s->layout.pdopRect, s->layout.hdopRect, s->layout.vdopRect}) {
            const uint16_t paper = bits[(r.top + 1) * stride + r.right + 4];
            std::vector<bool> ink;
            for (LONG x = r.left; x < r.right; ++x) {
              bool any = false;
              for (LONG y = r.top; y < r.bottom; ++y) any = any || bits[y * stride + x] != paper;
              ink.push_back(any);
            }
            const auto first = std::find(ink.begin(), ink.end(), true) - ink.begin();
            const auto last = ink.rend() - std::find(ink.rbegin(), ink.rend(), true) - 1;
            EXPECT_LT(first, 4) << "the label at the left, row " << r.top;
            EXPECT_GT(last, r.right - r.left - 6) << "the value at the right, row " << r.top;
            int32_t gap = 0, longest = 0;
            for (auto i = first; i <= last; ++i) {
              gap = ink[static_cast<size_t>(i)] ? 0 : gap + 1;
              longest = std::max(longest, gap);
            }
            EXPECT_GT(longest, 20) << "room between label and value, row " << r.top;
          }
        }
        driver.Tap(100 + 50, 60 + 30);  // the map picture
        EXPECT_EQ(s->layout.mapView, 1);
        EXPECT_EQ(s->layout.window.right - s->layout.window.left, 600);
        driver.Tap(300, 300);  // anywhere: back
        EXPECT_EQ(s->layout.mapView, 0);
        driver.Key(VK_ESCAPE);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(rig.handle()->window->window, nullptr);
  EXPECT_EQ(s->package, nullptr) << "the skin package closed";
  EXPECT_EQ(s->signalSeen, 1);
}

TEST_F(SatviewWindowTest, TheReturnAreaClosesTheWindow) {
  SatviewRig rig;
  test::ModalDriver driver;
  const int32_t result = driver.Run([&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
                                    [&] {
                                      driver.Wait(50);
                                      driver.Tap(100 + 360, 60 + 280);
                                    });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rig.handle()->window->window, nullptr);
}

TEST_F(SatviewWindowTest, AQuitClosesTheWindowAndStillReachesTheHost) {
  SatviewRig rig;
  test::ModalDriver driver;
  HWND window = nullptr;
  const int32_t result = driver.Run([&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
                                    [&] {
                                      driver.Wait(50);
                                      window = rig.handle()->window->window;
                                      PostMessageW(window, WM_QUIT, 7, 0);
                                    });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rig.handle()->window->window, nullptr);
  EXPECT_FALSE(IsWindow(window)) << "the window went with the loop";
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(SatviewWindowTest, WithoutItsLayoutTheWindowClosesAtOnce) {
  SatviewRig rig(SatviewRig::kNone);
  EXPECT_EQ(rig.handle()->table->Satview_Show(rig.handle(), 0), 1);
  EXPECT_EQ(rig.handle()->window->window, nullptr);
}

TEST_F(SatviewWindowTest, TheSkinMakersPagesFillTheScreenAndTheirBackButtonCloses) {
  SatviewRig rig(SatviewRig::kMakers);
  FillSatellites(rig.gps());
  test::ModalDriver driver;
  SatviewDrawState* s = rig.state();
  const int32_t result = driver.Run(
      [&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
      [&] {
        driver.Wait(50);
        EXPECT_EQ(s->layout.window.right, 800);
        EXPECT_EQ(s->layout.window.bottom, 480);
        EXPECT_NE(s->layout.background.bitmap, nullptr);
        EXPECT_NE(s->layout.pressed.bitmap, nullptr);
        EXPECT_EQ(s->layout.titles, 0) << "the labels are in the picture";
        EXPECT_NE(s->textFont, nullptr) << "the values' strip font";
        EXPECT_NE(s->numberFont, nullptr) << "the satellite numbers' strip font";
#ifdef ROAVEL_TEST_OUTPUT_DIR
        fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/satview");
        Platform_SavePng(s->surface.bitmap, ROAVEL_TEST_OUTPUT_DIR "/satview/maker-status.png");
#endif
        ExpectBarsAsGolden(s, "satview-skin-bars.png");
        driver.Tap(100, 100);  // the map picture
        EXPECT_EQ(s->layout.mapView, 1);
        driver.Wait(50);
#ifdef ROAVEL_TEST_OUTPUT_DIR
        Platform_SavePng(s->surface.bitmap, ROAVEL_TEST_OUTPUT_DIR "/satview/maker-map.png");
#endif
        driver.Tap(400, 240);  // back
        const RECT back = s->layout.returnRect;
        driver.Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rig.handle()->window->window, nullptr);
}

// A sky of thirteen satellites as a receiver of GPS and BeiDou sends it:
// ten of GPS, then three of BeiDou, whose numbers have three digits (411,
// 412 and 414), with the GSAs that tell which the fix uses (the thirteenth
// among them), through the core's parsers into the record.
void ThirteenSatelliteSky(SatviewRig& rig) {
  const BaseApiTable* api = rig.core()->api;
  NavContext* nav = rig.core()->nav;
  GpsRecord& gps = rig.gps();
  // BeiDou's low in the west, apart from each other and from GPS's.
  std::vector<tools::NmeaSatellite> gpsSky, beidou = {{11, 30, 220, 38}, {12, 30, 270, 30}, {14, 30, 320, 41}};
  for (int k = 0; k < 10; ++k) gpsSky.push_back({2 + 3 * k, 15 + 7 * k, 18 * k, 22 + 2 * k});
  const std::vector<int> gpsUsed = {2, 8, 14, 20, 26}, beidouUsed = {14};
  std::string sentences = tools::Nmea_Gsv(gpsSky) + tools::Nmea_Gsv(beidou, {"BD"}) +
                          tools::Nmea_Gsa(3, gpsUsed, {}, {}, 1) + tools::Nmea_Gsa(3, beidouUsed, {}, {"BD"}, 4);
  tools::NmeaFix fix;
  fix.lat = 30.02;
  fix.lon = 112.31;
  sentences += tools::Nmea_Rmc(fix) + tools::Nmea_Gga(fix);
  std::istringstream in(sentences);
  for (std::string line; std::getline(in, line);) {
    line += "\n";
    const int32_t n = static_cast<int32_t>(line.size());
    if (line.find("GSV") == 3) api->Nmea_InputGsv(nav, line.c_str(), n, &gps);  // slot 66
    else if (line.find("GGA") == 3) api->Nmea_InputGga(nav, line.c_str(), n, &gps);  // slot 65
    else api->Nmea_InputRmcVtg(nav, line.c_str(), n, &gps, 0);  // slot 64: RMC and GSA
  }
}

// A pixel of the strip fonts' near-white ink.
bool Ink(uint16_t p) { return (p >> 11) >= 25 && ((p >> 5) & 63) >= 50 && (p & 31) >= 25; }

// The columns from the first to the last one with ink in [left, right) x
// [top, bottom).
int32_t InkWidth(const kit::SurfaceRows& rows, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int32_t first = INT32_MAX, last = INT32_MIN;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, rows.height); ++y)
    for (int32_t x = std::max(left, 0); x < std::min(right, rows.width); ++x)
      if (Ink(rows.Row(y)[x])) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return last >= first ? last - first + 1 : 0;
}

// The ink of a text drawn alone, whole, in room to spare: by a strip font,
// or (none) by the core's text output at a height.
int32_t InkWidthAlone(BmpFont* font, const std::string& text, const BaseApiRecord* core = nullptr,
                      int32_t height = 0) {
  TestPicture picture;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture.bitmap);
  WCHAR wide[16] = {};
  for (size_t i = 0; i < text.size() && i < 15; ++i) wide[i] = static_cast<WCHAR>(text[i]);
  RECT room{10, 10, 390, 60};
  if (font) BmpFont_Draw(font, dc, wide, 0, &room, kBmpFontCentre);
  else core->api->TextOut_DrawAnsi(core->engine, dc, text.c_str(), -1, &room, 5, height, 0x00FFFFFF, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return InkWidth(picture.rows, 0, 0, 400, 300);
}

// The thirteenth satellite, which the fix uses, takes the column of one the
// fix does not use (the weakest of them), and every number is drawn whole.
TEST_F(SatviewWindowTest, OfThirteenSatellitesEveryOneTheFixUsesHasABarWithItsWholeNumber) {
  SatviewRig rig(SatviewRig::kMakers);
  ThirteenSatelliteSky(rig);
  const GpsRecord& gps = rig.gps();
  ASSERT_EQ(gps.satellitesInView, 13);
  ASSERT_EQ(gps.satellites[12].prn, 414);
  ASSERT_TRUE(GpsRecord_SatelliteUsed(gps, 12));
  ASSERT_FALSE(GpsRecord_SatelliteUsed(gps, 1));
  test::ModalDriver driver;
  SatviewDrawState* s = rig.state();
  std::vector<std::string> numbers;
  driver.Run([&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
             [&] {
               driver.Wait(50);
#ifdef ROAVEL_TEST_OUTPUT_DIR
               fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/satview");
               Platform_SavePng(s->surface.bitmap, ROAVEL_TEST_OUTPUT_DIR "/satview/thirteen.png");
#endif
               const SatviewLayout& l = s->layout;
               ASSERT_EQ(l.barCount, 12);
               ASSERT_NE(s->numberFont, nullptr);
               // The numbers as the bars show them, column by column.
               int32_t entries[36], pages = 0;
               const int32_t count = Satview_BarEntries(gps, l.barCount, 0, entries, &pages);
               EXPECT_EQ(pages, 1);
               for (int32_t k = 0; k < count; ++k) {
                 char text[16];
                 std::snprintf(text, sizeof text, "%02d", gps.satellites[entries[k]].prn);
                 numbers.push_back(text);
               }
               // Each number's ink spans its whole width about its bar's
               // centre (a number cut to "41" spans two digits).
               DIBSECTION ds{};
               GetObjectW(s->surface.bitmap, sizeof ds, &ds);
               kit::SurfaceRows rows;
               ASSERT_TRUE(kit::Gfx_SectionRows(&ds, &rows));
               const int32_t cw = (l.barRect.right - l.barRect.left) / l.barCount, bw = cw * 4 / 5;
               for (size_t k = 0; k < numbers.size(); ++k) {
                 const int32_t centre = l.numberRect.left + static_cast<int32_t>(k) * cw + bw / 2;
                 EXPECT_EQ(InkWidth(rows, centre - cw / 2, l.numberRect.top, centre + cw / 2 + 1, l.numberRect.bottom),
                           InkWidthAlone(s->numberFont, numbers[k]))
                     << numbers[k] << " drawn whole";
               }
               // And in the sky, every satellite with its whole number on
               // its dot.
               const int32_t radius = (l.skyRect.right - l.skyRect.left) / 2, dot = l.skyDotRadius;
               for (int32_t i = 0; i < gps.satellitesInView; ++i) {
                 const SatelliteInfo& sat = gps.satellites[i];
                 const int32_t r = (90 - sat.elevation) * radius / 90;
                 const double a = sat.azimuth * 3.14159265358979323846 / 180.0;
                 const int32_t x = l.skyRect.left + radius + static_cast<int32_t>(r * std::sin(a));
                 const int32_t y = l.skyRect.top + radius - static_cast<int32_t>(r * std::cos(a));
                 const std::string text = std::to_string(sat.prn).insert(0, sat.prn < 10 ? "0" : "");
                 if (sat.prn < 400) continue;  // GPS's lie close together
                 EXPECT_EQ(InkWidth(rows, x - 3 * dot, y - dot + 1, x + 3 * dot, y + dot),
                           InkWidthAlone(nullptr, text, rig.core(), 2 * dot - 4))
                     << text << " drawn whole in the sky";
               }
               driver.Key(VK_ESCAPE);
             });
  EXPECT_EQ(numbers, (std::vector<std::string>{"02", "08", "11", "14", "17", "20", "23", "26", "29", "411", "412",
                                               "414"}))
      << "the weakest satellite the fix does not use (05) gives way";
}

// When the fix uses more satellites than there are bars they take turns:
// every one of them has its bar on one page or the other, and no satellite
// it does not use takes a column.
TEST(SatviewDraw, MoreSatellitesInTheFixThanBarsTakeTurnsAPageAtATime) {
  GpsRecord gps{};
  gps.status = 'A';
  gps.label[kGpsTailFixMode] = 3;
  for (int32_t i = 0; i < 16; ++i) {
    gps.satellites[i] = {i < 8 ? 1 + i : 401 + i, 30, 10 * i, 20.0f + i};
    GpsRecord_MarkUsed(&gps, i, i != 3);
  }
  std::set<int32_t> shown;
  int32_t pages = 0;
  for (uint32_t turn = 0; turn < 2; ++turn) {
    int32_t entries[36];
    const int32_t n = Satview_BarEntries(gps, 12, turn, entries, &pages);
    EXPECT_LE(n, 12);
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_TRUE(GpsRecord_SatelliteUsed(gps, entries[k])) << entries[k];
      shown.insert(entries[k]);
    }
  }
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(shown.size(), 15u) << "every satellite of the fix";
  // Without a GSA the satellites heard are the fix's; twelve fit as they are.
  gps.label[kGpsTailFixMode] = 0;
  gps.satellites[12] = gps.satellites[13] = gps.satellites[14] = gps.satellites[15] = SatelliteInfo{};
  int32_t entries[36];
  EXPECT_EQ(Satview_BarEntries(gps, 12, 5, entries, &pages), 12);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(entries[11], 11);
}

// A real receiver's capture through the core's NMEA parsers, then the
// window over what it left in the GPS record.
TEST_F(SatviewWindowTest, ARealReceiversSatellites) {
  const std::string capture = std::string(ROAVEL_SHARED_DATA) + "/nmea/haicom-305N.log";
  if (!fs::exists(capture)) GTEST_SKIP() << "no ../shared/data";
  SatviewRig rig;
  const BaseApiTable* api = rig.core()->api;
  NavContext* nav = rig.core()->nav;
  GpsRecord& gps = rig.gps();
  std::ifstream in(capture);
  std::string line;
  int sentences = 0;
  while (std::getline(in, line) && sentences < 400) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line += "\r\n";
    const int32_t n = static_cast<int32_t>(line.size());
    if (line.rfind("$GPRMC", 0) == 0 || line.rfind("$GPVTG", 0) == 0)
      api->Nmea_InputRmcVtg(nav, line.c_str(), n, &gps, 0);  // slot 64
    else if (line.rfind("$GPGSA", 0) == 0)
      api->Nmea_InputRmcVtg(nav, line.c_str(), n, &gps, 0);  // slot 64 hands GSA on
    else if (line.rfind("$GPGGA", 0) == 0)
      api->Nmea_InputGga(nav, line.c_str(), n, &gps);  // slot 65
    else if (line.rfind("$GPGSV", 0) == 0)
      api->Nmea_InputGsv(nav, line.c_str(), n, &gps);  // slot 66
    ++sentences;
  }
  int withSignal = 0;
  for (const SatelliteInfo& s : gps.satellites) withSignal += s.snr > 0 && s.snr <= 60;
  ASSERT_GT(withSignal, 2) << "the capture's satellites are in the record";
  EXPECT_GT(GpsTail_U16(gps, kGpsTailPdop), 0.0) << "the receiver's PDOP";
  EXPECT_GT(GpsTail_U16(gps, kGpsTailVdop), 0.0) << "the receiver's VDOP";
  test::ModalDriver driver;
  driver.Run([&] { return rig.handle()->table->Satview_Show(rig.handle(), 0); },
             [&] {
               driver.Wait(50);
#ifdef ROAVEL_TEST_OUTPUT_DIR
               Platform_SavePng(rig.state()->surface.bitmap, ROAVEL_TEST_OUTPUT_DIR "/satview/haicom-305N.png");
#endif
               driver.Key(VK_ESCAPE);
             });
  EXPECT_EQ(rig.state()->signalSeen, 1);
}

}  // namespace
