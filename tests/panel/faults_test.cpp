// Faults the panel mends: the automatic night at midnight, with a night
// that does not pass midnight and in zones with negative fractions; image
// descriptions that name more rectangles than the caller has room for;
// sound names that would leave the skin's folder; a damaged skin package; a
// status bar at the edge of the integer range.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "common/rect_fields.h"
#include "kit/draw_surface.h"
#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/draw/named_bar.h"
#include "panel/indicators/needle.h"
#include "panel/indicators/night.h"
#include "panel/module/panel_init.h"
#include "panel/module/press.h"
#include "tests/panel/panel_rig.h"
#include "platform/platform.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

SYSTEMTIME Utc(int hour, int minute) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 5;
  t.wDay = 1;
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  return t;
}

struct NightCase {
  const char* what;
  int hour, minute;
  float zone, start, end;
  int32_t night;
};

const NightCase kNights[] = {
    {"23:30 in a night from 20 to 6", 23, 30, 0, 20, 6, 1},
    {"06:00 in a night from 20 to 6", 6, 0, 0, 20, 6, 0},
    {"midnight itself is night", 0, 0, 0, 20, 6, 1},
    {"a night from 1 to 5 (start before end) at noon is day", 12, 0, 0, 1, 5, 0},
    {"a night from 1 to 5 at 03:00 is night", 3, 0, 0, 1, 5, 1},
    {"zone +8: 12:30 UTC is 20:30", 12, 30, 8, 20, 6, 1},
    {"zone -3.5: 23:20 UTC is 19:50, day", 23, 20, -3.5f, 20, 6, 0},
    {"zone -3.5: 23:40 UTC is 20:10, night", 23, 40, -3.5f, 20, 6, 1},
    {"zone +5.75: 00:20 UTC is 06:05, day", 0, 20, 5.75f, 20, 6, 0},
    {"zone -0.5: 00:10 UTC is 23:40 the day before", 0, 10, -0.5f, 20, 6, 1},
    {"an unset zone counts as UTC", 21, 0, -10000.0f, 20, 6, 1},
};

TEST(PanelNight, TheNightIsCountedInMinutesOfTheLocalDay) {
  for (const NightCase& c : kNights)
    EXPECT_EQ(Oprt_NightAt(Utc(c.hour, c.minute), c.zone, c.start, c.end), c.night) << c.what;
}

TEST(PanelNight, EveryTwentyFirstPaintSwitchesTheColoursOnce) {
  PanelRig rig;
  rig.skin.Add("RoavelOprt_Cfg.Cfg",
               tools::CfgText({{"NightTimeStart", {"20"}}, {"NightTimeEnd", {"6"}}, {"T_diff", {"0"}}}));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  GpsRecord* gps = rig.core()->gps;
  gps->status = 'A';
  gps->utcTime = Utc(23, 0);
  rig.core()->view->styleNumber = 1000;
  for (int i = 0; i < 20; ++i) Oprt_NightCheck();
  EXPECT_EQ(rig.core()->view->styleNumber, 1000);
  Oprt_NightCheck();
  EXPECT_EQ(rig.core()->view->styleNumber, 1001);
  const int loads = Seen().styleLoads;
  for (int i = 0; i < 42; ++i) Oprt_NightCheck();
  EXPECT_EQ(Seen().styleLoads, loads);
  gps->utcTime = Utc(7, 0);
  for (int i = 0; i < 21; ++i) Oprt_NightCheck();
  EXPECT_EQ(rig.core()->view->styleNumber, 1000);
}

// A description of 48 rectangles read for a caller with room for one
// writes one.
TEST(PanelImages, ADescriptionNeverWritesMoreRectanglesThanTheCallerHas) {
  PanelRig rig;
  tools::ImageDescription d;
  for (int i = 0; i < 48; ++i) d.rects.push_back({i, i, {1, 1, 2, 2}});
  rig.skin.Add("Many.R", tools::ImageDescriptionText(d));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  RECT room[3];
  std::memset(room, 0x7F, sizeof room);
  RECT second[3];
  std::memset(second, 0x7F, sizeof second);
  NamedImageOut out;
  out.rects = room;
  out.secondRects = second;
  out.rectCapacity = 1;
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  EXPECT_EQ(Oprt_LoadNamedImage("Many", &header, &bitmap, out), kNamedDescriptionOnly);
  EXPECT_EQ(room[0].left, 0);
  EXPECT_EQ(second[0].right, 2);
  EXPECT_EQ(room[1].left, 0x7F7F7F7F);
  EXPECT_EQ(second[1].left, 0x7F7F7F7F);
}

TEST(PanelImages, MissingOffsetsReadAsMinusOne) {
  PanelRig rig;
  tools::ImageDescription d;
  d.command = "FromFile";
  d.page = 200;  // outside 0..128: kept as the caller had it
  d.rects.push_back({10, 20, {5, std::nullopt}});
  rig.skin.Add("Part.R", tools::ImageDescriptionText(d));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  RECT r{}, s{};
  char command[32] = "before";
  int32_t page = 7;
  NamedImageOut out;
  out.rects = &r;
  out.secondRects = &s;
  out.rectCapacity = 1;
  out.command = command;
  out.commandCapacity = sizeof command;
  out.page = &page;
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  Oprt_LoadNamedImage("Part", &header, &bitmap, out);
  EXPECT_EQ(s.left, 15);
  EXPECT_EQ(s.top, -1);
  EXPECT_EQ(s.right, -1);
  EXPECT_EQ(r.right, 10);  // no image: (x, y, x, y)
  EXPECT_STREQ(command, "FromFile");
  EXPECT_EQ(page, 7);
}

// Coordinates at the edge of the integer range are held to the skin range,
// and so are the sums of a place and its offsets.
struct FarCase {
  const char* what;
  int32_t x, y, offset;
  int32_t left, secondLeft, secondBottom;
};

const FarCase kFar[] = {
    {"the largest x and a positive offset", 2147483647, 0, 5, kSkinCoordMax, kSkinCoordMax, 5},
    {"the smallest y and a negative offset", 0, -2147483647 - 1, -5, 0, -5, -kSkinCoordMax},
    {"the largest offset from the largest place", 2147483647, 2147483647, 2147483647, kSkinCoordMax,
     kSkinCoordMax, kSkinCoordMax},
    {"the largest x and the smallest offset", 2147483647, 0, -2147483647 - 1, kSkinCoordMax,
     -kSkinCoordMax, -kSkinCoordMax},
};

TEST(PanelImages, PlacesAndOffsetsAtTheEdgeOfTheRangeAreHeldThere) {
  for (const FarCase& c : kFar) {
    PanelRig rig;
    tools::ImageDescription d;
    d.rects.push_back({c.x, c.y, {c.offset, c.offset, c.offset, c.offset}});
    rig.skin.Add("Far.R", tools::ImageDescriptionText(d));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    RECT r{}, s{};
    NamedImageOut out;
    out.rects = &r;
    out.secondRects = &s;
    out.rectCapacity = 1;
    kit::DibHeader* header = nullptr;
    HBITMAP bitmap = nullptr;
    Oprt_LoadNamedImage("Far", &header, &bitmap, out);
    EXPECT_EQ(r.left, c.left) << c.what;
    EXPECT_EQ(s.left, c.secondLeft) << c.what;
    EXPECT_EQ(s.bottom, c.secondBottom) << c.what;
  }
}

// A button's sound is "<install><skin folder><name>.wav": a name that is not
// a plain file name is not played.
TEST(PanelPress, SoundNamesThatLeaveTheSkinFolderAreNotPlayed) {
  for (const char* name : {"beep", "..", "a\\b", "../x", "c:x"}) {
    PanelRig rig;
    tools::PageFile page;
    page.buttons.push_back({"Sound", 1, 32, 0, 0, name});
    rig.skin.Add("RoavelOprt00.T", tools::PageFileText(page));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    rig.HookSpeech();
    Seen().spoken.clear();
    ASSERT_EQ(Oprt_PressButton(0, 0, 0, nullptr), 1);
    if (std::strcmp(name, "beep") == 0) {
      ASSERT_EQ(Seen().spoken.size(), 1u);
      EXPECT_EQ(Seen().spoken[0], "####\\Skin\\beep.wav");
    } else {
      EXPECT_TRUE(Seen().spoken.empty()) << name;
    }
  }
}

}  // namespace

namespace {

// A turned copy keeps every pixel whole: wider pixels are never written one
// byte off (their bytes would mix into other colours).
TEST(PanelNeedle, ATurnedCopyKeepsPixelsWholeAndRefusesMixedDepths) {
  void* a = nullptr;
  void* b = nullptr;
  // 12 pixels a row: the rows of a 16-bit DIB are padded to 4 bytes.
  HBITMAP source = kit::Gfx_CreateDib565(12, 12, &a);
  HBITMAP target = kit::Gfx_CreateDib565(12, 12, &b);
  auto* from = static_cast<uint16_t*>(a);
  auto* to = static_cast<uint16_t*>(b);
  for (int i = 0; i < 144; ++i) from[i] = to[i] = 0xFFFF;
  from[0 * 12 + 6] = 0xF800;  // red at the top middle
  ASSERT_EQ(Bitmap_CopyRotatedKeyed(target, 6, 6, 6, source, 6, 6, 0.0f, 1.0f, -1), 1);
  EXPECT_EQ(to[0 * 12 + 6], 0xF800);
  for (int i = 0; i < 144; ++i) EXPECT_TRUE(to[i] == 0xFFFF || to[i] == 0xF800) << i;
  // A quarter turn (2 pi - pi / 2, a car driving east): the top goes left.
  for (int i = 0; i < 144; ++i) to[i] = 0xFFFF;
  ASSERT_EQ(Bitmap_CopyRotatedKeyed(target, 6, 6, 6, source, 6, 6, -1.0f, 0.0f, -1), 1);
  EXPECT_EQ(to[6 * 12 + 0], 0xF800);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header = {40, 9, 9, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  void* c = nullptr;
  HBITMAP eight = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &c, nullptr, 0);
  EXPECT_EQ(Bitmap_CopyRotatedKeyed(target, 6, 6, 6, eight, 4, 4, 0.0f, 1.0f, -1), 0);
  DeleteObject(eight);
  DeleteObject(source);
  DeleteObject(target);
}

}  // namespace

// A skin package with damage: a member whose data the file lacks is left
// out and the rest of the skin serves; a package that is no package at all
// leaves the panel without its skin. Each is told once in a message window
// naming the package.
enum class SkinDamage { kMemberPastTheEnd, kCutInItsHeader, kCountPastTheEnd };

struct DamagedSkinCase {
  const char* what;
  SkinDamage damage;
  const char16_t* told;
  bool partServes;
};

const DamagedSkinCase kDamagedSkins[] = {
    {"one member past the end of the file", SkinDamage::kMemberPastTheEnd,
     u"\\Skin\\ROAVEL_OPRT_A.PKG is damaged: its damaged parts are left out and the rest of the skin is shown", true},
    {"a file cut inside its header", SkinDamage::kCutInItsHeader,
     u"\\Skin\\ROAVEL_OPRT_A.PKG is damaged: the panel is shown without its skin", false},
    {"an entry count whose table the file does not hold", SkinDamage::kCountPastTheEnd,
     u"\\Skin\\ROAVEL_OPRT_A.PKG is damaged: the panel is shown without its skin", false},
};

TEST(PanelSkin, ADamagedPackageIsToldOnceAndItsSoundMembersServe) {
  for (const DamagedSkinCase& c : kDamagedSkins) {
    PanelRig rig;
    tools::ImageDescription d;
    d.command = "FromFile";
    d.rects.push_back({10, 20, {}});
    rig.skin.Add("Part.R", tools::ImageDescriptionText(d));
    rig.skin.Add("Lost.B", tools::Bmp_WriteSolid8(4, 4, 0x00808080));
    rig.WriteSkin();
    tools::ByteWriter image = rig.skin.Build();
    if (c.damage == SkinDamage::kCutInItsHeader)
      image.bytes().resize(100);
    else if (c.damage == SkinDamage::kCountPastTheEnd)
      image.PatchU32(tools::PkgWriter::kEntryCountAt, 1000000);
    else
      image.PatchU32(rig.skin.EntryAt(1) + tools::PkgWriter::kEntryOffsetField,
                     static_cast<uint32_t>(image.bytes().size()));
    tools::SaveBytes(rig.Host("Skin/ROAVEL_OPRT_A.PKG"), image.bytes());
    Platform_ClearMessageBoxes();
    ASSERT_TRUE(rig.Load()) << c.what;
    Oprt_Init();  // read again: not told again
    ASSERT_EQ(Platform_MessageBoxCount(), 1) << c.what;
    WCHAR text[160];
    ASSERT_TRUE(Platform_GetMessageBox(0, text, 160, nullptr, 0, nullptr));
    EXPECT_EQ(std::u16string(text), c.told) << c.what;
    char command[32] = "";
    RECT r{}, second{};
    NamedImageOut out;
    out.rects = &r;
    out.secondRects = &second;
    out.rectCapacity = 1;
    out.command = command;
    out.commandCapacity = sizeof command;
    kit::DibHeader* header = nullptr;
    HBITMAP bitmap = nullptr;
    Oprt_LoadNamedImage("Part", &header, &bitmap, out);
    EXPECT_STREQ(command, c.partServes ? "FromFile" : "") << c.what;
    Oprt_LoadNamedImage("Lost", &header, &bitmap, out);
    EXPECT_EQ(bitmap, nullptr) << c.what;
    Platform_ClearMessageBoxes();
  }
}

// The status bar fits its text inside its place: at the edge of the integer
// range the place is held to the skin range, the inset text place is worked
// out from it, and the bar is drawn (off the screen) like any other.
struct EdgeBarCase {
  const char* what;
  int32_t x, y;
  RECT place, text;
};

const EdgeBarCase kEdgeBars[] = {
    {"the largest x", 2147483647, 10,
     {kSkinCoordMax, 10, kSkinCoordMax, 18},
     {kSkinCoordMax + 5, 10, kSkinCoordMax - 5, 14}},
    {"the smallest x and y", -2147483647 - 1, -2147483647 - 1,
     {-kSkinCoordMax, -kSkinCoordMax, -kSkinCoordMax + 8, -kSkinCoordMax + 8},
     {-kSkinCoordMax + 5, -kSkinCoordMax, -kSkinCoordMax + 3, -kSkinCoordMax + 4}},
};

TEST(PanelBars, AStatusBarAtTheEdgeOfTheRangeIsHeldFittedAndDrawn) {
  for (const EdgeBarCase& c : kEdgeBars) {
    PanelRig rig;
    tools::ImageDescription d;
    d.command = "Repeat_Navi_Snd";
    d.rects.push_back({c.x, c.y, {}});
    rig.skin.Add("RoavelStatBar.R", tools::ImageDescriptionText(d));
    rig.skin.Add("RoavelStatBar.B", tools::Bmp_WriteSolid8(8, 8, 0x00808080));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load()) << c.what;
    OprtBar& bar = Panel()->main->bars.status;
    EXPECT_EQ((std::tuple{bar.rect.left, bar.rect.top, bar.rect.right, bar.rect.bottom}),
              (std::tuple{c.place.left, c.place.top, c.place.right, c.place.bottom}))
        << c.what;
    EXPECT_EQ((std::tuple{bar.textRect.left, bar.textRect.top, bar.textRect.right, bar.textRect.bottom}),
              (std::tuple{c.text.left, c.text.top, c.text.right, c.text.bottom}))
        << c.what;
    std::strcpy(bar.text, "123");
    void* bits = nullptr;
    HBITMAP picture = kit::Gfx_CreateDib565(16, 16, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(Oprt_DrawImageRecord(dc, 0, &bar), 1) << c.what;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
  }
}
