// Information buttons as a page draws them: the value each command names
// (country, city, street, house number, postcode, the route points, the
// names found near the map cursor) with its alignment, colour and size;
// the country's own image in place of its name; the city located again
// when the current place lies in another map; the plug-ins' text buttons;
// the names a tap looks up, each picked id by itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/query_cursor.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/indicators/info_buttons.h"
#include "panel/module/panel_paint.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "panel/view/cursor_point.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;
using paneltest::TextCall;

constexpr int32_t kPage = 5;
constexpr COLORREF kCaption = 0x00FFFFFF, kFocusCaption = 0x000000FF;  // white, red
constexpr int32_t kLeft = 36, kCentred = 37, kRight = 38;
constexpr uint16_t kGreen565 = 0x07E0, kBlue565 = 0x001F;

// A top-down RGB565 section in its own memory DC.
struct Canvas {
  void* bits = nullptr;  // before the bitmap, which fills it
  HBITMAP bitmap;
  HDC dc;
  Canvas() : bitmap(kit::Gfx_CreateDib565(800, 480, &bits)), dc(CreateCompatibleDC(nullptr)) {
    SelectObject(dc, bitmap);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint16_t At(int x, int y) const { return static_cast<const uint16_t*>(bits)[y * 800 + x]; }
};

struct BlitCall {
  RECT rect;
  HBITMAP bitmap;
};
std::vector<BlitCall> g_blits;
int32_t RecordBlit(HDC, int32_t x, int32_t y, int32_t w, int32_t h, const kit::DibHeader*, HBITMAP bitmap,
                   int32_t, int32_t, DWORD, int32_t, COLORREF) {
  g_blits.push_back({RECT{x, y, x + w, y + h}, bitmap});
  return 1;
}

QueryCursor g_place{};
int32_t g_locates = 0;
int32_t FakeLocate(QueryCursor*, QueryCursor*) {
  ++g_locates;
  std::strcpy(g_place.placeName, "Escaldes");
  g_place.key.mapId = 0;
  return 1;
}

const char* const kCommands[] = {
    "VCountry_M",  "VCity",       "VStreet_R", "VHouseN", "VZipCode_M", "VStartP", "VDestP",
    "VMidP_:",     "V_GisMsg_3",  "V_GisMsg_2_R", "VBusM_TF00Bus text", "VOther", "BCountry_DemoCity",
    "VMidP_0",
};
constexpr int32_t kButtons = sizeof kCommands / sizeof kCommands[0];

RECT Place(int32_t j) { return RECT{(j % 4) * 200, (j / 4) * 60, (j % 4) * 200 + 150, (j / 4) * 60 + 40}; }

// The panel with page 5 holding the buttons above, 150 x 40 each, the
// country button and its "BCountry_" twin with images of their own.
struct Rig {
  PanelRig rig;
  Rig() {
    g_blits.clear();
    g_place = QueryCursor{};
    g_locates = 0;
    tools::PageFile page;
    for (const char* c : kCommands) page.buttons.push_back({c, 1, kPage, 0, 0, ""});
    rig.skin.Add("RoavelOprt05.T", tools::PageFileText(page));
    tools::PageDescription d;
    d.values = {18, 0, 600, 38, 40, 13};  // caption size 18, focus keys set
    for (int32_t j = 0; j < kButtons; ++j) d.buttons.push_back({Place(j).left, Place(j).top, std::nullopt});
    rig.skin.Add("RoavelBtn_05_U.R", tools::PageDescriptionText(d));
    rig.skin.Add("RoavelBtn_05_00_U.B", tools::Bmp_WriteSolid8(150, 40, 0x00FF0000));  // blue
    rig.skin.Add("RoavelBtn_05_12_U.B", tools::Bmp_WriteSolid8(150, 40, 0x0000FF00));  // green
    rig.skin.Add("RoavelBtn_05_10_U.B", tools::Bmp_WriteSolid8(150, 40, 0x000000FF));  // red
    rig.WriteSkin();
    rig.api()->MapView_BlitBitmap = RecordBlit;
    rig.Load();
    Oprt_LoadPageImages(kPage);
    for (int32_t j = 0; j < kButtons; ++j) Panel_Button(kPage, j)->rect = Place(j);
    Oprt_GoToPage(kPage, 2);
    OprtPageTail& tail = rig.shared()->pageTable->tail;
    std::strcpy(tail.query.city, "Andorra la Vella");
    std::strcpy(tail.query.street, "Avinguda Meritxell");
    std::strcpy(tail.query.houseNumber, "12B");
    std::strcpy(tail.query.postcode, "AD500");
    std::strcpy(tail.routePoints[0].name, "GPS");
    std::strcpy(tail.routePoints[1].name, "D");
    std::strcpy(tail.routePoints[11].name, "Stop ten");
    DisplayBlock* display = rig.core()->display;
    display->nameCount = 2;
    std::strcpy(reinterpret_cast<char*>(display->selection), "First name");
    std::strcpy(reinterpret_cast<char*>(display->selection) + 128, "Second name");
    Seen().textCalls.clear();
  }
  OprtPageTail& tail() { return rig.shared()->pageTable->tail; }
  // The text calls of drawing button j.
  std::vector<TextCall> Draw(HDC dc, int32_t j) {
    Seen().textCalls.clear();
    Oprt_DrawButton(dc, kPage, j);
    return Seen().textCalls;
  }
};

struct InfoCase {
  const char* name;
  int32_t button;
  const char* text;  // "" when nothing is written
  int32_t format;
};

TEST(PanelInfoButtons, EachCommandShowsItsValueWithItsAlignmentAndTheFocusColour) {
  Rig r;
  Canvas canvas;
  const InfoCase cases[] = {
      {"the country is the current map's name, centred, without its image twin on the page", 0, "", kCentred},
      {"the city", 1, "Andorra la Vella", kLeft},
      {"the street, right-aligned and focused", 2, "Avinguda Meritxell", kRight},
      {"the house number", 3, "12B", kLeft},
      {"the postcode, centred", 4, "AD500", kCentred},
      {"the start's name", 5, "GPS", kLeft},
      {"a destination named \"D\" shows nothing", 6, "", kLeft},
      {"\"VMidP_:\" is stop ten", 7, "Stop ten", kLeft},
      {"the third name near the cursor when two were found", 8, "", kLeft},
      {"the second name near the cursor, right-aligned", 9, "Second name", kRight},
  };
  for (const InfoCase& k : cases) {
    SCOPED_TRACE(k.name);
    r.tail().query.selector = 3;
    const std::vector<TextCall> calls = r.Draw(canvas.dc, k.button);
    char text[256];
    int32_t format = -1;
    ASSERT_TRUE(Oprt_InfoButtonText(kCommands[k.button], text, sizeof text, &format));
    EXPECT_EQ(format, k.format);
    if (!k.text[0]) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, k.text);
    EXPECT_EQ(static_cast<int32_t>(calls[0].format), k.format);
    EXPECT_EQ(calls[0].size, 18);
    const RECT place = Place(k.button);
    EXPECT_EQ(calls[0].rect.top, place.top + 2);
    EXPECT_EQ(calls[0].rect.right, place.right - 4);
    EXPECT_EQ(calls[0].rect.bottom, place.bottom - 4);
    EXPECT_EQ(calls[0].colour, k.button == 2 ? kFocusCaption : kCaption);
    const bool routePoint = k.button >= 5 && k.button <= 7;
    EXPECT_EQ(r.tail().query.selector, routePoint ? 0 : 3) << "the route-point buttons reset the selector";
  }
  // Not information buttons: another 'V' command and a stop outside 1 to 10.
  char text[64];
  int32_t format;
  EXPECT_FALSE(Oprt_InfoButtonText("VOther", text, sizeof text, &format));
  EXPECT_FALSE(Oprt_InfoButtonText("VMidP_0", text, sizeof text, &format));
  EXPECT_EQ(Oprt_DrawInfoButton(canvas.dc, kPage, 11, nullptr, nullptr, &Panel_Button(kPage, 11)->rect), -1);
  EXPECT_EQ(Oprt_DrawInfoButton(canvas.dc, kPage, 13, nullptr, nullptr, &Panel_Button(kPage, 13)->rect), -1);
}

TEST(PanelInfoButtons, TheCountryShowsItsImageTwinOrElseItsName) {
  Rig r;
  Canvas canvas;
  // "BCountry_DemoCity" is on the page: its green image in place of the
  // country button's blue one, and no text.
  EXPECT_TRUE(r.Draw(canvas.dc, 0).empty());
  EXPECT_EQ(canvas.At(75, 20), kGreen565);
  EXPECT_STREQ(r.tail().query.country, "DemoCity") << "the country is stored as well";
  // Without the twin the button's own image and the name.
  std::strcpy(Panel_Button(kPage, 12)->command, "BCountry_Elsewhere");
  const std::vector<TextCall> calls = r.Draw(canvas.dc, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "DemoCity");
  EXPECT_EQ(canvas.At(75, 20), kBlue565);
}

TEST(PanelInfoButtons, TheCityIsLocatedAgainWhenThePlaceLiesInAnotherMap) {
  Rig r;
  Canvas canvas;
  r.rig.shared()->queryCursor = &g_place;
  r.rig.shared()->queryLocate = FakeLocate;
  g_place.key.mapId = 0;  // the current map: the stored city
  ASSERT_EQ(r.Draw(canvas.dc, 1).size(), 1u);
  EXPECT_EQ(Seen().textCalls[0].text, "Andorra la Vella");
  EXPECT_EQ(g_locates, 0);
  g_place.key.mapId = 7;  // another map: located, and the city follows
  ASSERT_EQ(r.Draw(canvas.dc, 1).size(), 1u);
  EXPECT_EQ(Seen().textCalls[0].text, "Escaldes");
  EXPECT_EQ(g_locates, 1);
  EXPECT_STREQ(r.tail().query.city, "Escaldes");
}

TEST(PanelInfoButtons, APlugInTextButtonShowsItsImageThroughTheCoreAndTheTextFromPositionTen) {
  Rig r;
  Canvas canvas;
  const std::vector<TextCall> calls = r.Draw(canvas.dc, 10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Bus text");
  EXPECT_EQ(static_cast<int32_t>(calls[0].format), kCentred);
  // Its image through the core's blit, into its rectangle.
  ASSERT_EQ(g_blits.size(), 1u);
  EXPECT_EQ(g_blits[0].bitmap, Panel_Button(kPage, 10)->normalBitmap);
  EXPECT_EQ(g_blits[0].rect.left, Place(10).left);
  EXPECT_EQ(g_blits[0].rect.bottom, Place(10).bottom);
  // A command no longer than ten characters has no text.
  std::strcpy(Panel_Button(kPage, 10)->command, "VBusR_TF00");
  EXPECT_TRUE(r.Draw(canvas.dc, 10).empty());
  EXPECT_EQ(Oprt_DrawBusTextButton(canvas.dc, kPage, 1, nullptr, nullptr, &Panel_Button(kPage, 1)->rect), -1);
}

}  // namespace

namespace {

struct LookupCall {
  kit::ObjId id;
  intptr_t a, b;
};
std::vector<LookupCall> g_lookups;
FoundFeature g_found{};

int32_t PickPois(MapView*, int32_t, int32_t, int32_t, kit::ObjId* ids) {
  ids[0] = 0xF9000001;
  ids[1] = 0xF9000002;
  return 2;
}
int32_t PickRoad(MapView*, int32_t, int32_t, kit::ObjId* id, float*, float*) {
  *id = 0x64000003;
  return 1;
}
int32_t PickAreas(MapView*, int32_t, int32_t, int32_t, kit::ObjId* ids) {
  ids[0] = 0x01000004;
  return 1;
}
// Names by id; the second point has none.
FoundFeature* FindByName(MapView*, const kit::ObjId* id, intptr_t a, intptr_t b) {
  g_lookups.push_back({*id, a, b});
  const char* name = *id == 0xF9000001 ? "Bank" : *id == 0x64000003 ? "High Street" : *id == 0x01000004 ? "Park" : "";
  g_found = FoundFeature{};
  std::strcpy(g_found.name, name);
  return &g_found;
}

}  // namespace

TEST(PanelInfoButtons, ATapLooksEachPickedIdUpByTheSlotAloneAndKeepsTheNamedOnes) {
  g_lookups.clear();
  PanelRig rig;
  rig.UseDemoSkin();
  rig.api()->MapView_PickPois = PickPois;
  rig.api()->MapView_PickRoad = PickRoad;
  rig.api()->MapView_PickAreas = PickAreas;
  rig.api()->Api_FindFeatureByName = FindByName;
  ASSERT_NE(rig.Load(), nullptr);
  ASSERT_EQ(Oprt_SetCursorPoint(1, 300, 200), 1);
  const std::vector<kit::ObjId> asked = {0xF9000001, 0xF9000002, 0x64000003, 0x01000004};
  ASSERT_EQ(g_lookups.size(), asked.size());
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(g_lookups[i].id, asked[i]);
    EXPECT_EQ(g_lookups[i].a, 0) << "no point: the feature is looked for in every tile";
    EXPECT_EQ(g_lookups[i].b, 0);
  }
  const DisplayBlock* display = rig.core()->display;
  ASSERT_EQ(display->nameCount, 3);
  const char* names = reinterpret_cast<const char*>(display->selection);
  EXPECT_STREQ(names, "Bank");
  EXPECT_STREQ(names + 128, "High Street");
  EXPECT_STREQ(names + 256, "Park");
  EXPECT_EQ(display->lookupWord, 32);
}
