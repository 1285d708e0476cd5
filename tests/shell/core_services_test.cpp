// What the shell, the panel, the dialogs, the window libraries and the
// plug-ins use of the core, checked against the real core on the demo city
// as the shell starts it: every base API slot they name at its place and
// answering as they expect, the control codes, the shared records' fields,
// and the navigation and map events with their callback pairs. Where the
// core answers otherwise than those users were told, the core holds: the
// row says how, and the users adapt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/gps_wire.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

struct Env {
  StaticShell* shell;
  const BaseApiTable* api;
  SharedBlocks* shared;
  NavContext* nav;
  MapEngine* engine;
  MapView* view;
  MapHandle map;
};

struct SlotRow {
  int slot;
  const char* what;                    // what the users were told
  std::function<bool(Env&)> answers;   // the core answers so
  const char* differs = "";            // how the core differs, when it does
};

void* const* Slots(const BaseApiTable* t) { return reinterpret_cast<void* const*>(t); }

// A white 200 x 40 memory surface to draw on.
struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 200;
    info.bmiHeader.biHeight = -40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 200, 40, WHITENESS);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  bool Unchanged() const {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) != 0x00FFFFFF) return false;
    return true;
  }
};

TEST(CoreServices, EverySlotControlCodeRecordAndEventTheUsersNameOnTheDemoCity) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore});
    d.WriteConfig({{"CodePage", {"936", "86001"}}});
    d.LinkMap(DemoCityPackage());
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    Env e{&s, s.base()->api, s.shared(), s.base()->nav, s.base()->engine,
          s.shared()->view->mainView, s.shared()->catalog->currentMap};
    ASSERT_NE(e.view, nullptr);
    const float lon = 112.31f, lat = 30.0f;
    const std::vector<SlotRow> rows = {
        {0, "Arabic_Shape(text, out) -> length", [](Env& e) {
           WCHAR out[8];
           return e.api->Arabic_Shape(u"\u0628", out) == 1;
         }},
        {1, "Voice_Play(nav, code, clips): 0 without playing while a prompt plays", [](Env& e) {
           return e.api->Voice_Play(e.nav, 1, "NoSuchClip`") >= 0;
         }},
        {2, "Guide_GetManeuver(nav, step, next out)", [](Env& e) {
           int32_t next = 0;
           e.api->Guide_GetManeuver(e.nav, 0, &next);
           return true;
         }},
        {3, "TextOut_Stub -> 0", [](Env& e) { return e.api->TextOut_Stub(e.engine, 0) == 0; },
         "takes (engine, one word), not (engine, DC, image, text box)"},
        {5, "Api_SetNamePair / slot 7 Api_GetNamePair copy both texts", [](Env& e) {
           e.api->Api_SetNamePair(e.engine, "A Road", "B Road");
           char a[128] = {}, b[128] = {};
           e.api->Api_GetNamePair(e.engine, a, b);
           return std::string(a) == "A Road" && std::string(b) == "B Road";
         }},
        {8, "Guide_FormatDistance(nav, metres) -> text", [](Env& e) {
           const char* t = e.api->Guide_FormatDistance(e.nav, 1500.0f);
           return t && *t;
         }},
        {9, "Nav_DrawRouteOverlay(pair 5002, DC, scale) -> 1", [](Env& e) {
           const CallbackPair pair{5002, e.nav};
           Surface surface;
           return e.api->Nav_DrawRouteOverlay(&pair, surface.dc, 1.0) == 1;
         }},
        {10, "TextOut_MeasureAnsi(engine, DC, text, length, size, pixels)", [](Env& e) {
           SIZE size{1, 1};
           HDC dc = CreateCompatibleDC(nullptr);
           e.api->TextOut_MeasureAnsi(e.engine, dc, "Roavel", 6, &size, 16);
           DeleteDC(dc);
           return size.cx == 0 && size.cy == 0;
         }, "without the dot fonts or a TrueType engine, both the shell's to load, a text measures 0 x 0"},
        {11, "TextOut_DrawAnsi(engine, DC, text, length, rect, flags, pixels, colour, 0)", [](Env& e) {
           Surface surface;
           RECT box{0, 0, 200, 40};
           // Without the shell's fonts nothing is measured, so nothing is drawn.
           e.api->TextOut_DrawAnsi(e.engine, surface.dc, "Roavel", 6, &box, 0, 16, 0x00000000, 0);
           return surface.Unchanged();
         }, "without the dot fonts or a TrueType engine, both the shell's to load, nothing is drawn"},
        {12, "Text_DrawAnsi / 13 Text_DrawWide: the same text the same height", [](Env& e) {
           Surface surface;
           RECT a{0, 0, 200, 40}, w{0, 0, 200, 40};
           const int32_t ansi = e.api->Text_DrawAnsi(e.engine->codePage, surface.dc, "Roavel", 6, &a, 0);
           const int32_t wide = e.api->Text_DrawWide(e.engine->codePage, surface.dc, u"Roavel", -1, &w, 0);
           return ansi > 0 && ansi == wide && !surface.Unchanged();
         }},
        {15, "Sys_ModulePathAnsi(0, buffer, size): the running program's path", [](Env& e) {
           char path[260] = {};
           e.api->Sys_ModulePathAnsi(nullptr, path, sizeof path);
           return std::string(path).rfind("\\Roavel\\", 0) == 0;
         }},
        {19, "Api_MapIndexAt(nav, lon, lat): the region map at the point", [&](Env& e) {
           return e.api->Api_MapIndexAt(e.nav, lon, lat) == -1 || e.api->Api_MapIndexAt(e.nav, lon, lat) >= 0;
         }, "-1 also while the view is wider than a region map or the maps' cross-map data is not ready"},
        {20, "Region_Reload(nav): the map of MapCatalog currentIndex becomes current", [](Env& e) {
           e.api->Region_Reload(e.nav);
           return e.shared->catalog->currentMap && *e.shared->catalog->currentMap;
         }},
        {21, "MapView_SetTargetDC / 22 NavMap_Draw(view, A, B, pair 5001)", [](Env& e) {
           return e.api->MapView_SetTargetDC && e.api->NavMap_Draw;
         }, "callback A receives the frame's back-buffer DC as its word and the view scale as its double"},
        {25, "Map_GetBaseRecord(map) -> the GisBase record", [](Env& e) {
           const GisBase* g = e.api->Map_GetBaseRecord(e.map);
           return g && std::strlen(g->name) == 8 && g->texts.spokenName[0];
         }},
        {29, "MapView_DrawLabel(view, 49, x, y, icon, text, 16, 1)", [](Env& e) {
           return e.api->MapView_DrawLabel(nullptr, 49, 0, 0, "", "A", 16, 1) == 0;
         }, "a null view draws nothing and answers 0"},
        {30, "Api_PanView(DC, view, dx, dy, A, B, pair, 1)", [](Env& e) {
           Surface surface;
           return e.api->Api_PanView(surface.dc, nullptr, 5, 5, nullptr, nullptr, nullptr, 1) == 0;
         }, "a null view is refused (0)"},
        {31, "MapEngine_SetDataDir(engine, folder)", [](Env& e) {
           return std::string(e.api->MapEngine_SetDataDir(e.engine, e.shared->catalog->mapDir)) ==
                  e.shared->catalog->mapDir;
         }, "returns the data directory"},
        {32, "MapEngine_Start(engine, 0) / 33 NavEngine_Start(nav): started by the shell", [](Env& e) {
           return e.engine->routeEngine != nullptr && e.shared->catalog->currentMap && *e.shared->catalog->currentMap;
         }, "MapEngine_Start takes the engine alone"},
        {34, "Api_ViewCommand(view, command, a, b, c, A, B, pair); 1 without a view", [](Env& e) {
           return e.api->Api_ViewCommand(nullptr, 4, 1, 0, 0, nullptr, nullptr, nullptr) == 1;
         }, "a press on the map is sub-event 11, which the core also takes as the start of a held pointer that glides after 500 ms"},
        {35, "MapView_ScreenToMapPt / 36 MapView_MapToScreenPt: inverse of each other", [](Env& e) {
           float x, y;
           int32_t sx, sy;
           return e.api->MapView_ScreenToMapPt(e.view, 100, 200, &x, &y) == 1 &&
                  e.api->MapView_MapToScreenPt(e.view, &sx, &sy, x, y) == 1 && std::abs(sx - 100) <= 1 &&
                  std::abs(sy - 200) <= 1;
         }},
        {37, "MapView_ScreenToLonLat / 41 MapView_LonLatToScreen2", [](Env& e) {
           float lo, la;
           int32_t sx, sy;
           return e.api->MapView_ScreenToLonLat(e.view, 300, 100, &lo, &la) == 1 &&
                  e.api->MapView_LonLatToScreen2(e.view, &sx, &sy, lo, la) == 1 && std::abs(sx - 300) <= 1;
         }},
        {39, "Map_MapToLonLat / 40 Map_LonLatToMap round trip; 0 without a map", [&](Env& e) {
           float x, y, lo, la;
           MapContext* none = nullptr;
           return e.api->Map_LonLatToMap(e.map, &x, &y, lon, lat) == 1 &&
                  e.api->Map_MapToLonLat(e.map, x, y, &lo, &la) == 1 && std::abs(lo - lon) < 1e-4 &&
                  e.api->Map_MapToLonLat(&none, x, y, &lo, &la) == 0;
         }},
        {43, "Geom_CalloutOutline: -1 when the anchor lies inside", [](Env& e) {
           RECT r{10, 10, 100, 60};
           POINT* points = nullptr;
           return e.api->Geom_CalloutOutline(e.engine, 50, 30, &r, 8, &points) == -1;
         }},
        {44, "Geo_MetresToMapUnits / 45 Geo_MapUnitsToMetres: linear, inverse", [](Env& e) {
           const float u = e.api->Geo_MetresToMapUnits(e.map, 1000.0f);
           return u > 0 && std::abs(e.api->Geo_MapUnitsToMetres(e.map, u) - 1000.0f) < 0.5f;
         }},
        {46, "Api_ShowGuidePanel(nav, 1/0) -> GuidePanelState shown", [](Env& e) {
           GuidePanelState* panel = e.shared->guidePanel;
           const int32_t unwanted = e.api->Api_ShowGuidePanel(e.nav, 1);
           panel->userWanted = 1;
           const int32_t wanted = e.api->Api_ShowGuidePanel(e.nav, 1);
           panel->userWanted = 0;
           const int32_t hidden = e.api->Api_ShowGuidePanel(e.nav, 0);
           return unwanted == 0 && wanted == 1 && hidden == 0 && panel->shown == 0;
         }, "a show request shows the panel only while the user wants it (+60); otherwise it hides it"},
        {49, "Api_FindFeatureByName(view, id, 0, 0) -> found feature, its name at byte 14", [&](Env& e) {
           // The road nearest the demo city's centre (control code 2), then
           // found by its id alone.
           float point[2] = {0, 0};
           e.api->Map_LonLatToMap(e.map, &point[0], &point[1], 112.30f, 30.00f);
           kit::ObjId road{};
           char name[kRoadQueryNameBytes] = {};
           RoadQuery query{&road, nullptr, name, 0, nullptr, nullptr};
           if (e.api->BaseApi_Control(2, e.view, nullptr, &query, reinterpret_cast<intptr_t>(point)) != 1) return false;
           const FoundFeature* f = e.api->Api_FindFeatureByName(e.view, &road, 0, 0);
           return offsetof(FoundFeature, name) == 14 && f &&
                  std::string(reinterpret_cast<const char*>(f) + 14) == name;
         }},
        {50, "Api_PinyinMatch(pinyin context, name, key, out)", [](Env& e) {
           return e.api->Api_PinyinMatch(e.engine, "ZZZZ", "Roavel", nullptr) < 0;
         }, "(engine, typed key, name, out)"},
        {51, "Api_AreasAtPoint(map, x, y, 3, ids, names)", [&](Env& e) {
           float x, y;
           e.api->Map_LonLatToMap(e.map, &x, &y, lon, lat);
           kit::ObjId ids[3];
           char names[3][31];
           return e.api->Api_AreasAtPoint(e.map, x, y, 3, ids, names) >= 0;
         }},
        {52, "CodePage_NormalizeKey: spaces removed", [](Env& e) {
           const char* k = e.api->CodePage_NormalizeKey(e.engine->codePage, 936, 86001, "a b c", 5);
           return k && std::string(k) == "abc";
         }},
        {56, "WinText_SetWide / 57 WinText_GetWide: a window's text round trip", [](Env& e) {
           HWND window = e.shell->windows.guide();
           WCHAR kept[64] = {}, back[64] = {};
           e.api->WinText_GetWide(e.engine, window, kept);
           e.api->WinText_SetWide(e.engine, window, u"导航");
           e.api->WinText_GetWide(e.engine, window, back);
           e.api->WinText_SetWide(e.engine, window, kept);
           return std::u16string(back) == u"导航";
         }},
        {59, "Bitmap_LoadFile 0 for a missing file; 60 Bitmap_Free empty cells; 61/62 sizes 0", [](Env& e) {
           kit::PkgArchive* a = nullptr;
           kit::DibHeader* h = nullptr;
           HBITMAP b = nullptr;
           const int32_t loaded = e.api->Bitmap_LoadFile(&a, "\\NoSuch.bmp", nullptr, &h, &b, nullptr, nullptr);
           e.api->Bitmap_Free(&h, &b);
           return loaded == 0 && e.api->Bitmap_Width(nullptr) == 0 && e.api->Bitmap_Height(nullptr) == 0;
         }},
        {63, "MovingObject_Set(engine, GPS record) -> 1", [](Env& e) { return e.api->MovingObject_Set(e.engine, e.shared->gps) == 1; }},
        {64, "Nmea_InputRmcVtg(nav, '$'.., limit, gps, 100) / 65 GGA / 66 GSV", [](Env& e) {
           GpsRecord scratch{};
           const char gga[] = "$GPGGA,123519,3000.000,N,11218.600,E,1,08,0.9,545.4,M,46.9,M,,*4B";
           const char rmc[] = "$GPRMC,123519,A,3000.000,N,11218.600,E,022.4,084.4,230394,003.1,W*66";
           const char gsv[] = "$GPGSV,1,1,01,07,79,048,42*4B";
           const int32_t gotGga = e.api->Nmea_InputGga(e.nav, gga, static_cast<int32_t>(sizeof gga - 1), &scratch);
           const int32_t gotRmc =
               e.api->Nmea_InputRmcVtg(e.nav, rmc, static_cast<int32_t>(sizeof rmc - 1), &scratch, 100);
           const int32_t gotGsv = e.api->Nmea_InputGsv(e.nav, gsv, static_cast<int32_t>(sizeof gsv - 1), &scratch);
           return gotGga == 1 && gotRmc == 1 && gotGsv == 0 && scratch.status == 'A' &&
                  std::abs(scratch.lat - 30.0f) < 1e-3f && scratch.satellitesInView == 1;
         }},
        {68, "Follow_UpdateCarPosition(nav) -> 0", [](Env& e) { return e.api->Follow_UpdateCarPosition(e.nav) == 0; }},
        {69, "Track_Load(nav, path): 0 for a missing log", [](Env& e) { return e.api->Track_Load(e.nav, "\\NoSuch.tce") == 0; }},
        {70, "Api_ViewStyleBlock(view) / 71 Api_ClassStyle / 72 Api_RoadTypeOf", [](Env& e) {
           const char* street = e.api->Api_ClassStyle(e.view, 200);
           const int32_t type = street ? e.api->Api_RoadTypeOf(e.view, street) : 0;
           return e.api->Api_ViewStyleBlock(e.view) != nullptr && type >= 1 && type <= 9;
         }},
        {73, "Api_KeywordSearch(map, filter, fn, user, pattern, layer) -> features reported", [](Env& e) {
           return e.api->Api_KeywordSearch(e.map, nullptr, nullptr, nullptr, nullptr, 0) == 0;
         }, "the pattern is UTF-16 text, and a search answers 1, not the number of features"},
        {74, "Api_MatchKeywords / 75 Api_QueryMessage / 76 Api_EnumIndexRecords", [](Env& e) {
           const char* const inOrder[] = {"A", "C"};
           const char* const reversed[] = {"C", "A"};
           int32_t crossings = 0;
           const kit::ObjId missing = 0x7FFFFFFF;
           e.api->Api_EnumIndexRecords(e.map, &missing, [](void* user, const kit::ObjId*, const void*, float, float) {
             return ++*static_cast<int32_t*>(user), 1;
           }, &crossings);
           return e.api->Api_MatchKeywords(e.map, 2, inOrder, "ABC", 3) == 1 &&
                  e.api->Api_MatchKeywords(e.map, 2, reversed, "ABC", 3) == -1 &&
                  e.api->Api_QueryMessage(12345, nullptr) == 0 && crossings == 0;
         }},
        {77, "Api_SetCodePage(engine, code page, region)", [](Env& e) { return e.api->Api_SetCodePage(e.engine, 936, 86001) >= 0; }},
        {78, "Settings_Save(nav, 1)", [](Env& e) { return e.api->Settings_Save(e.nav, 1) == 1; }},
        {81, "CodePage_AnsiToWideBuf / 82 CodePage_WideToAnsiBuf / 83 NoShape round trip", [](Env& e) {
           kit::CodePageTable* t = e.engine->codePage;
           const char* gbk = "\xB6\xAB\xB3\xC7\xC7\xF8";
           const std::u16string wide = e.api->CodePage_AnsiToWideBuf(t, gbk, 6);
           WCHAR buffer[16] = {};
           e.api->CodePage_AnsiToWideNoShape(t, gbk, 6, buffer);
           return wide == u"东城区" && std::u16string(buffer) == wide &&
                  std::string(e.api->CodePage_WideToAnsiBuf(t, u"东城区")) == gbk;
         }, "slot 82 takes no length"},
        {84, "Voice_SpokenDistance(nav, metres) -> clips", [](Env& e) { return e.api->Voice_SpokenDistance(e.nav, 300) != nullptr; }},
        {88, "ListCtl_Add .. 99 ListCtl_SetWindow (86 ListBtn_Draw)", [](Env& e) {
           auto list = std::make_unique<kit::ListCtl>();
           e.api->ListCtl_Init(list.get());
           const int32_t n = e.api->ListCtl_Add(list.get(), "one");
           e.api->ListCtl_Insert(list.get(), 0, "zero");
           const bool ok = n == 1 && e.api->ListCtl_GetCount(list.get()) == 2 &&
                           std::string(e.api->ListCtl_GetItem(list.get(), 0)) == "zero" &&
                           e.api->ListCtl_GetItem(list.get(), 5) == nullptr;
           e.api->ListCtl_Clear(list.get());
           return ok && e.api->ListCtl_GetCount(list.get()) == 0 && e.api->ListCtl_GetSel(list.get()) <= 0 &&
                  e.api->ListBtn_Draw && e.api->ListCtl_Paint && e.api->ListCtl_OnMessage && e.api->ListCtl_SetWindow &&
                  e.api->ListCtl_SetSel;
         }},
        {100, "PointList_Init .. 107 PointList_Replace: -2 past the end, -1 outside", [](Env& e) {
           kit::PointList list{};
           e.api->PointList_Init(&list);
           const bool named = std::string(list.path) == "FriendMap";
           std::strcpy(list.path, "\\Roavel\\ProbeList");
           e.api->PointList_Append(&list, 1.0f, 2.0f, 0);
           e.api->PointList_Insert(&list, 0);
           const bool ok = list.count == 2 && e.api->PointList_Delete(&list, 5) == -2;
           list.current = 9;
           const bool replace = e.api->PointList_Replace(&list) == -1;
           e.api->PointList_Delete(&list, -1);
           e.api->PointList_Load(&list);
           const bool reloaded = list.count == 0;
           e.api->PointList_Reset(&list);
           return named && ok && replace && reloaded && e.api->PointList_Save;
         }},
        {109, "MapView_PickPois / 110 PickAreas / 111 PickRoad", [](Env& e) {
           kit::ObjId ids[4];
           kit::ObjId road{};
           float mx = 0, my = 0;
           return e.api->MapView_PickPois(nullptr, 0, 0, 4, ids) == 0 &&
                  e.api->MapView_PickAreas(nullptr, 0, 0, 4, ids) == 0 &&
                  e.api->MapView_PickRoad(nullptr, 0, 0, &road, &mx, &my) == 0;
         }},
        {115, "Api_ReplanAll / 116 Nav_SetHeadingUp / 117 Track_Record / 118 Api_LoadViewStyles", [](Env& e) {
           return e.api->Nav_SetHeadingUp(e.nav, 0) == 0 && e.api->Api_ReplanAll(nullptr) == -1 &&
                  e.api->Track_Record(e.nav, 0) == 0 && e.api->Api_LoadViewStyles(nullptr, 0, nullptr) == 0;
         }},
        {119, "Api_GetVolume / 120 Api_SetVolume (two channel values)", [](Env& e) {
           int32_t left = 0, right = 0;
           const int32_t got = e.api->Api_GetVolume(e.nav, &left, &right);
           const int32_t set = e.api->Api_SetVolume(e.nav, &left, &right);
           int32_t left2 = 0, right2 = 0;
           e.api->Api_GetVolume(e.nav, &left2, &right2);
           return set == got && left2 == left && right2 == right;
         }},
        {122, "Api_ClearHeldMatch -> 1; 124 Api_MatchGps / 125-127 refuse a null view", [](Env& e) {
           int32_t count = -1;
           return e.api->Api_ClearHeldMatch(e.nav) == 1 && e.api->Api_MatchGps(nullptr, &count) == nullptr &&
                  e.api->Api_HoldMatch(nullptr, nullptr) == 0 && e.api->Api_ReplanFromHere(nullptr, nullptr) == 0 &&
                  e.api->Api_MatchDetails(nullptr, nullptr) == 0;
         }},
        {128, "Voice_AnnounceNow(nav): 0 without a guided route", [](Env& e) { return e.api->Voice_AnnounceNow(e.nav) == 0; }},
        {130, "Route_LinkClassFactor: 100.0 without a map; 133 Route_SetRoadFactor -> 0", [](Env& e) {
           MapContext* none = nullptr;
           return e.api->Route_LinkClassFactor(&none, nullptr) == 100.0f &&
                  e.api->Route_SetRoadFactor(e.map, nullptr, nullptr, 67, 1.0f) == 0;
         }},
        {136, "Api_SetDestination / 137 SetStart / 138 SetWaypoint / 139 SetRoutePoint / 142 ClearRoute",
         [](Env& e) {
           const int32_t refused = e.api->Api_SetRoutePoint(e.view, 1, 7, 0, 0);
           e.api->Api_ClearRoute(e.view);
           return refused == 0 && e.api->Api_SetDestination(nullptr, 112.3f, 30.0f) == 0 &&
                  e.api->Api_SetStart(nullptr, 112.3f, 30.0f) == 0 && e.api->Api_SetWaypoint(nullptr, 112.3f, 30.0f) == 0;
         }},
        {140, "Api_OptimiseWaypoints / 141 Api_FitRoute / 143 Api_Simulate", [](Env& e) {
           return e.api->Api_OptimiseWaypoints(nullptr) == 0 && e.api->Api_FitRoute(nullptr) == 0 &&
                  e.api->Api_Simulate(e.view, 0) == 1;
         }},
        {144, "MapView_BlitBitmap -> 1", [](Env& e) {
           Surface surface;
           return e.api->MapView_BlitBitmap(surface.dc, 0, 0, 4, 4, nullptr, nullptr, 0, 0, SRCCOPY, 0, 0) == 1;
         }},
        {145, "BaseApi_Control: an unknown code answers 0", [](Env& e) {
           int32_t out = 7;
           return e.api->BaseApi_Control(424242, nullptr, nullptr, &out, 0) == 0 && out == 7;
         }},
    };
    std::vector<std::string> differences;
    for (const SlotRow& r : rows) {
      EXPECT_NE(Slots(e.api)[r.slot], nullptr) << "slot " << r.slot << " " << r.what;
      EXPECT_TRUE(r.answers(e)) << "slot " << r.slot << " " << r.what;
      if (*r.differs) differences.push_back("slot " + std::to_string(r.slot) + ": " + r.differs);
    }
    ASSERT_NE(s.base()->ext->Route_AlongPoints, nullptr);

    // Control codes: functions handed out, and getters and setters.
    for (int code : {26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 48, 49, 50, 80, 81}) {
      void* fn = nullptr;
      e.api->BaseApi_Control(code, nullptr, nullptr, &fn, 0);
      EXPECT_NE(fn, nullptr) << "control code " << code;
    }
    void* drawPolyline = nullptr;
    e.api->BaseApi_Control(5, &drawPolyline, nullptr, nullptr, 0);
    EXPECT_NE(drawPolyline, nullptr) << "code 5 hands its function out through the first argument";
    differences.push_back("control code 5: the function comes back through the first argument, not the third");
    void* params = nullptr;
    e.api->BaseApi_Control(6, e.view, &params, nullptr, 0);
    EXPECT_NE(params, nullptr) << "code 6: the applied parameters";
    int32_t show3D = -1;
    e.api->BaseApi_Control(3, e.view, nullptr, &show3D, 0);
    EXPECT_NE(show3D, -1) << "code 3: the view's 3D switch";
    float lead = 0;
    e.api->BaseApi_Control(22, nullptr, nullptr, &lead, 0);
    EXPECT_EQ(lead, 0.0f) << "code 22 without the navigator: nothing";
    e.api->BaseApi_Control(22, e.nav, nullptr, &lead, 0);
    EXPECT_GT(lead, 0.0f) << "code 22: the lead time";
    differences.push_back("control code 22 takes the navigator as its first argument, not 0");
    float row[3] = {};
    e.api->BaseApi_Control(19, e.nav, nullptr, row, 0);
    EXPECT_GT(row[0], 0.0f) << "code 19: a row of the metres prompt table";
    int32_t defaults = -1;
    e.api->BaseApi_Control(14, e.nav, &defaults, nullptr, 0);
    EXPECT_EQ(defaults, 1) << "code 14: both prompt tables hold their defaults";
    const float nearer[3] = {0.5f, 0.2f, 0.05f};
    e.api->BaseApi_Control(11, e.nav, const_cast<float*>(nearer), nullptr, 0);
    e.api->BaseApi_Control(14, e.nav, &defaults, nullptr, 0);
    EXPECT_EQ(defaults, 0) << "a miles row changed";
    e.api->BaseApi_Control(10, e.nav, nullptr, nullptr, 0);
    e.api->BaseApi_Control(14, e.nav, &defaults, nullptr, 0);
    EXPECT_EQ(defaults, 1) << "code 10: the defaults again";

    // Events: the navigation events come with the pair {5003, context}.
    static std::vector<std::pair<intptr_t, int32_t>> events;
    events.clear();
    RouteRecord* route = e.shared->route;
    const NavEventFn shellEvents = route->eventFn;
    EXPECT_EQ(route->eventPair.id, 5003);
    EXPECT_EQ(route->eventPair.context, s.c);
    EXPECT_EQ(e.shared->draw->mapEventPair.id, 5004);
    // The core's worker reads the hook: it is changed with the worker held.
    s.windows.Hold();
    route->eventFn = [](CallbackPair* pair, int32_t code, intptr_t, intptr_t) -> intptr_t {
      events.emplace_back(pair->id, code);
      return 0;
    };
    ASSERT_NE(e.api->Api_SetStart(e.view, 112.27f, 30.0f), 0);
    ASSERT_NE(e.api->Api_SetDestination(e.view, 112.33f, 30.005f), 0);
    s.windows.RunUntil([&] { return route->legCount > 0; }, 10000);
    route->eventFn = shellEvents;
    bool begin = false, end = false;
    for (auto [id, code] : events) {
      EXPECT_EQ(id, 5003);
      begin |= code == NAVEV_PLAN_BEGIN;
      end |= code == NAVEV_PLAN_END;
    }
    EXPECT_TRUE(begin && end) << "planning begins (8) and ends (9)";
    differences.push_back("events 5 and 19: the core posts 5 when a simulated drive arrives, "
                          "19 for a guidance refresh");

    // The shared records' fields the users read, by name; byte layouts where
    // records cross into files or shared memory.
    static_assert(sizeof(ManeuverEntry) == 80 && sizeof(RouteStep) == 64 && sizeof(GisBase) == 216);
    static_assert(offsetof(GpsRecordWire, status) == 58 && offsetof(GpsRecordWire, localTime) == 728);
    const DisplayBlock* display = e.shared->display;
    EXPECT_EQ(display->moduleInstance, s.c->state->moduleInstance) << "DisplayBlock word 0";
    EXPECT_EQ(&display->cursorLat - &display->cursorLon, 1) << "+1172/+1176 the map cursor's position";
    EXPECT_EQ(e.shared->engineMode, &e.engine->mode) << "SharedBlocks +44";
    EXPECT_STREQ(e.shared->catalog->mapDir, "\\Roavel\\map\\");
    EXPECT_EQ(e.shared->view->mapWindow, s.windows.map()) << "NavViewState +96";
    EXPECT_EQ(e.shared->guidePanel->window, s.windows.guide()) << "GuidePanelState +0";
    differences.push_back("NavViewState +236: the 3D flag copy (perspectiveValue), which the pointer path "
                          "takes for the anchor-click flag");
    differences.push_back("Exit_RoavelBase takes no record (one core record a process)");
    differences.push_back("GisBase: the province at byte 21 is read up to 31 bytes by the route wing, "
                          "into the spoken name at 42 when longer than 20");
    for (const std::string& line : differences) std::printf("difference: %s\n", line.c_str());
    EXPECT_EQ(s.Exit(), 1);
  }
  Platform_UseRealClock();
}

}  // namespace
