// What the shell, the panel, the dialogs, the window libraries and the
// plug-ins use of the core, checked against the real core on the demo city
// as the shell starts it: every base API slot they name at its place and
// answering as they expect, the control codes, the shared records' fields,
// and the navigation and map events with their callback pairs. Where the
// core answers otherwise than those users were told, the core holds: the
// row says how, and the users adapt.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/api/nav_slots.h"
#include "core/draw/text_out.h"
#include "core/draw/view_draw.h"
#include "core/gps_wire.h"
#include "core/guide/maneuver.h"
#include "core/guide/road_kind.h"
#include "core/junction_records.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "kit/font_engine.h"
#include "shell/context/map_base.h"
#include "shell/events/map_drag.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/text_codes.h"
#include "tools/lib/wave_file.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

// The cells a row works on, all borrowed from the running shell and usable while it lives. The map
// is a handle, a pointer to the cell that holds the current MapContext, so a row sees whatever map
// that cell holds when it runs and not the one present when Env was filled.
struct Env {
  StaticShell* shell;
  const BaseApiTable* api;
  SharedBlocks* shared;
  NavContext* nav;
  MapEngine* engine;
  MapView* view;
  MapHandle map;
};

// One base API slot and the check of its answer. The number serves just for the non-null test and
// the messages, while the check calls the table's member by its name. A new row must therefore
// keep number and member in step by hand.
struct SlotRow {
  int slot;
  const char* what;                    // what the users were told
  std::function<bool(Env&)> answers;   // the core answers so
  // Rows with three initialisers keep this empty text, and the loop tells the two kinds of row
  // apart by the first character. It is dereferenced unchecked, so it must never be null.
  const char* differs = "";            // how the core differs, when it does
};

// Reads the table as a plain array of pointers, so that slot n is the n-th pointer from its start.
// This holds as long as the table consists of pointer-sized entries with nothing in front of them
// or between them.
void* const* Slots(const BaseApiTable* t) { return reinterpret_cast<void* const*>(t); }

// A white memory surface to draw on (200 x 40 unless told).
struct Surface {
  int width, height;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // Builds a 32-bit bitmap and selects it into the memory DC, which by itself has no more than a
  // one-pixel monochrome bitmap to draw on. Width and height are declared before the DC and the
  // bitmap, so they are set when the body reads them.
  explicit Surface(int w = 200, int h = 40) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, so row 0 in memory is the top line
    // of the picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The DC's first bitmap is kept because the destructor has to put it back. A bitmap cannot be
    // deleted properly while it is still selected into a DC.
    old = SelectObject(dc, bitmap);
    // A new DIB section starts out zeroed, which is black. Changed counts whatever is not white,
    // so without this fill an untouched surface would count as fully drawn.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
  }
  // The order matters: the bitmap is first taken out of the DC, then deleted, and the DC goes
  // last.
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Pixels that are no longer white.
  int Changed() const {
    // Each comparison adds 0 or 1. GetPixel gives a COLORREF, where white is 0x00FFFFFF; the
    // answer for a pixel it cannot read, 0xFFFFFFFF, differs from white and so counts as changed.
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += GetPixel(dc, x, y) != 0x00FFFFFF;
    return n;
  }
  bool Unchanged() const { return Changed() == 0; }
};

// The two hooks of a frame as slot 22 calls them: A on the render thread
// after the frame, B on the drawing thread after presenting.
struct FrameHooks {
  // The pair and the count of A are atomic because A runs on the render thread while the test's
  // thread reads them. The two values of B are plain: the thread that draws has been joined before
  // they are read.
  static inline std::atomic<void*> expected{nullptr};
  static inline std::atomic<int> a{0};
  static inline int b = 0;
  static inline double bScale = 0;
  // Names the pair whose calls are to count and sets the results back to zero. It must run before
  // the draw that passes the pair. With null it switches counting off, since both hooks ignore a
  // null user word.
  static void Expect(void* pair) {
    expected.store(pair);
    a.store(0);
    b = 0;
    bScale = 0;
  }
  // Compares the address of the pair, not its contents, so a frame drawn for the shell with
  // another pair is not counted. The answer is 1 whether the call counted or not.
  static intptr_t A(void* user, HDC, double) {
    if (user && user == expected.load()) a.fetch_add(1);
    return 1;
  }
  static intptr_t B(void* user, HDC, double scale) {
    if (user && user == expected.load()) {
      ++b;
      bScale = scale;
    }
    return 1;
  }
};

// The demo city's two districts, each a region map of its own.
constexpr float kWestLon = 112.27f, kEastLon = 112.33f, kDistrictLat = 30.0f;

// The spoken name of region map `index` ("西城区", "东城区"), UTF-8.
std::string RegionName(int32_t index) {
  // A negative index, such as the -1 of slot 19 for a point off the maps, or a record that cannot
  // be read gives an empty name. A comparison with a district's name then simply fails.
  GisBase g{};
  if (index < 0 || MapBase_ReadOne(&g, index) != 1) return "";
  // The length is bounded by the field's size because a name may fill the field without a closing
  // zero. The bytes are GBK and become UTF-8 to compare with the literals of this source.
  return tools::Utf8OfGbk(std::string(g.texts.spokenName, strnlen(g.texts.spokenName, sizeof g.texts.spokenName)));
}

constexpr size_t kClipSamples = 1000;  // of each voice clip (16-bit mono)

// The host path of a device path (under the device root).
std::string HostPath(const Device& d, const char* device) {
  // Backslashes are turned first, so the test for a leading slash below sees either form. For
  // example "\Roavel\map" becomes the root followed by "/Roavel/map", and "map" becomes the root
  // followed by "/map". An empty path gives the root with a slash.
  std::string path = device;
  for (char& c : path)
    if (c == '\\') c = '/';
  return d.root() + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

// Runs `draw` on a thread of its own and answers what it answered. The
// core's drawing keeps buffers of the thread that draws, and those hold
// the core's library loaded until their thread ends: drawn on the test's
// thread, the core would outlive the shell's unbinding in the tests after.
template <class Draw>
auto OnItsOwnThread(Draw draw) {
  // The result is made before the thread starts and assigned inside it, so the answer's type must
  // be default constructible and assignable. Capturing by reference holds because the thread is
  // joined before this function returns.
  decltype(draw()) result{};
  std::thread thread([&] { result = draw(); });
  thread.join();
  return result;
}

// Turns the untyped pointer handed out by a control code into a callable one. Most callers pass
// the type of the core's own declaration, so a changed prototype shows up when the row is compiled
// and not as a wrong call.
template <class Fn>
Fn As(void* fn) {
  return reinterpret_cast<Fn>(fn);
}

// One function that BaseApi_Control hands out: the code that asks for it and a check that calls
// it. The pointer has been tested for null before the check receives it.
struct HandOutRow {
  int code;
  const char* what;
  std::function<bool(Env&, void*)> answers;  // given the function handed out
};

// Everything runs in one test on one started shell, and the order carries meaning. The slot rows
// run while no route exists, the planning then makes one, and the handed-out functions and record
// checks after it work with that route and its first maneuver.
TEST(CoreServices, EverySlotControlCodeRecordAndEventTheUsersNameOnTheDemoCity) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore});
    // The code page and the maps are put on the device before the shell is built, because the
    // shell starts on what the device holds at that moment. Row 77 sets the same pair, 936 and
    // 86001, again.
    d.WriteConfig({{"CodePage", {"936", "86001"}}});
    d.LinkMap(DemoCityPackage());
    // A font of our own for the font engine's hand-outs.
    fs::copy_file(tools::SkinLabelFontPath(), d.Install("probe.ttf"));
    StaticShell s;
    // A negative time means the shell did not become ready. The test ends here in that case, since
    // everything below reads the blocks that a started core has filled.
    ASSERT_GE(s.readyMs, 0);
    // Two clips in the voice folder the navigator composed.
    const std::string voiceFolder = HostPath(d, s.shared()->settings->voiceFolder);
    fs::create_directories(voiceFolder);
    // The package holds three clips, of which row 1 plays two, "zw1" and "Meter". A 16-bit sample
    // takes two bytes, so each clip is given 2 x 1000 bytes to hold 1000 samples.
    tools::PkgWriter voice;
    voice.SetHeaderText("voice");
    for (const char* name : {"zw000", "zw1", "Meter"})
      voice.Add(std::string(name) + ".wav",
                tools::VoiceClip_File(tools::PcmSamples{1, 22050, 16, std::string(2 * kClipSamples, '\x10')},
                                      name, "test"));
    voice.Save(voiceFolder + "/ROAVEL_SND.PKG");
    // Into the city, where the region map follows the view (the map then
    // current is the one the rows use).
    for (int i = 0; i < 3; ++i) {
      // After each of the three commands the windows run for 800 ms, so that the view and the map
      // that follows it can settle before the next command. The cells of Env are read after this
      // loop for the same reason.
      NavCore_ViewCommand(s.c, 4, 1, 0, 0);
      s.windows.RunFor(800);
    }
    Env e{&s, s.base()->api, s.shared(), s.base()->nav, s.base()->engine,
          s.shared()->view->mainView, s.shared()->catalog->currentMap};
    ASSERT_NE(e.view, nullptr);
    // A point midway between the two district centres at 112.27 and 112.33. Rows 39 and 51 capture
    // it by reference, so it has to stay declared ahead of the table and in the same scope.
    const float lon = 112.31f, lat = 30.0f;
    // The rows share one core and run from top to bottom. A row that changes something the shell
    // uses should put it back, as row 21 does with the view's DC and row 56 with the window's
    // text. Rows 2 and 128 count on there being no route yet.
    const std::vector<SlotRow> rows = {
        {0, "Arabic_Shape(text, out) -> length", [](Env& e) {
           // A single letter, beh, has no neighbour to join with, so one character goes in and the
           // length that comes back is 1.
           WCHAR out[8];
           return e.api->Arabic_Shape(u"\u0628", out) == 1;
         }},
        {1, "Voice_Play(nav, 1, clips): the clips from the voice folder's package played, 1", [](Env& e) {
           // Clearing first makes the count that of this one call, and clearing afterwards leaves
           // nothing behind for later checks. Each clip name ends in a backquote, so the text
           // names two clips, and 2 x 1000 samples are expected.
           Platform_ClearSounds();
           const int32_t played = e.api->Voice_Play(e.nav, 1, "zw1`Meter`");
           const size_t samples = Platform_SoundSamples();
           Platform_ClearSounds();
           return played == 1 && samples == 2 * kClipSamples;
         }},
        {2, "Guide_GetManeuver(nav, step, next out): -1, and -1 out, without a route", [](Env& e) {
           // Starting from 7 proves that the call itself wrote the -1; a cell left untouched would
           // fail the row.
           int32_t next = 7;
           return e.api->Guide_GetManeuver(e.nav, 0, &next) == -1 && next == -1;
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
           // The size starts as 1 x 1 so that 0 x 0 can come only from the call. An untouched size
           // would fail.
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
           // The narrow call is given its length, 6 bytes, and the wide one -1, which stands for a
           // zero-terminated text. Both answer the height drawn. Unlike slots 10 and 11, this pair
           // draws even without the shell's fonts.
           const int32_t ansi = e.api->Text_DrawAnsi(e.engine->codePage, surface.dc, "Roavel", 6, &a, 0);
           const int32_t wide = e.api->Text_DrawWide(e.engine->codePage, surface.dc, u"Roavel", -1, &w, 0);
           return ansi > 0 && ansi == wide && !surface.Unchanged();
         }},
        {15, "Sys_ModulePathAnsi(0, buffer, size): the running program's path", [](Env& e) {
           char path[260] = {};
           e.api->Sys_ModulePathAnsi(nullptr, path, sizeof path);
           return std::string(path).rfind("\\Roavel\\", 0) == 0;
         }},
        {19, "Api_MapIndexAt(nav, lon, lat): the region map at the point, -1 off every map", [](Env& e) {
           // The maps are told apart by their spoken names and not by their indices, so the row
           // does not depend on the order in which the maps are numbered. The last point, 100 east
           // and 10 north, lies far from both districts.
           const int32_t west = e.api->Api_MapIndexAt(e.nav, kWestLon, kDistrictLat);
           const int32_t east = e.api->Api_MapIndexAt(e.nav, kEastLon, kDistrictLat);
           return RegionName(west) == "西城区" && RegionName(east) == "东城区" &&
                  e.api->Api_MapIndexAt(e.nav, 100.0f, 10.0f) == -1;
         }, "-1 also while the view is wider than a region map or the maps' cross-map data is not ready"},
        {20, "Region_Reload(nav): the map of MapCatalog currentIndex becomes current", [](Env& e) {
           e.api->Region_Reload(e.nav);
           // Two things are asked for: the handle itself, and a map in the cell it points to. A
           // handle to an empty cell would be what the core has when no map is current.
           return e.shared->catalog->currentMap && *e.shared->catalog->currentMap;
         }},
        {21, "MapView_SetTargetDC(view, DC) / 22 NavMap_Draw(view, A, B, pair 5001): the frame copied to the "
             "DC, B called with the pair and the scale, A with the pair after the frame", [](Env& e) {
           RECT client{};
           GetClientRect(e.shell->windows.map(), &client);
           // The surface takes the client size of the map window in place of the default 200 x 40,
           // because the frame copied to it is that of the shell's own view.
           Surface surface(client.right, client.bottom);
           CallbackPair pair{5001, e.shell->c};
           // A frame is drawn when the view's redraw flag asks for one, and
           // no other is under way.
           e.shell->windows.RunUntil(
               [&] { return std::atomic_ref<int32_t>(e.view->render.requestPending).load() == kRequestIdle; }, 3000);
           // The flag is raised only after the wait for an idle renderer. It is written through an
           // atomic reference, as is the request state read above, because the render thread works
           // on the same view.
           std::atomic_ref<int32_t>(e.shared->view->redrawFlag).store(1);
           FrameHooks::Expect(&pair);
           // The DC has to be bound before the draw, since the draw copies the frame to whatever
           // DC the view holds. The answer is kept and checked at the end with the others.
           const int32_t bound = e.api->MapView_SetTargetDC(e.view, surface.dc);
           const int32_t drawn =
               OnItsOwnThread([&] { return e.api->NavMap_Draw(e.view, FrameHooks::A, FrameHooks::B, &pair); });
           // Must come before the surface leaves its scope; otherwise the view would go on holding
           // a DC that has been deleted.
           e.api->MapView_SetTargetDC(e.view, nullptr);  // the surface goes; the shell binds its own
           // Copies are taken because the Expect with null further down sets both values back to
           // zero before the result is put together.
           const int b = FrameHooks::b;
           const double scale = FrameHooks::bScale;
           // A comes from the render thread and may arrive after NavMap_Draw has returned, so the
           // windows are run until it does, for 3 seconds at most. RunUntil answers a negative
           // number when the time is up.
           const bool a = e.shell->windows.RunUntil([] { return FrameHooks::a.load() > 0; }, 3000) >= 0;
           // The pair is a local of this row. From here on a late call of A no longer matches and
           // is not counted.
           FrameHooks::Expect(nullptr);
           // The threshold of 1000 changed pixels asks for a real picture; a few stray marks would
           // not pass.
           return bound == 1 && drawn == 1 && b == 1 && scale > 0 && a && surface.Changed() > 1000;
         }, "callback A receives the frame's back-buffer DC as its word and the view scale as its double"},
        {25, "Map_GetBaseRecord(map) -> the GisBase record", [](Env& e) {
           const GisBase* g = e.api->Map_GetBaseRecord(e.map);
           return g && std::strlen(g->name) == 8 && g->texts.spokenName[0];
         }},
        {29, "MapView_DrawLabel(view, 49, x, y, icon, text, 16, 1)", [](Env& e) {
           // Without a view the call has to refuse, so the row leaves the shell's map alone. It
           // still holds the argument list to the prototype, because it would not compile with
           // another one.
           return e.api->MapView_DrawLabel(nullptr, 49, 0, 0, "", "A", 16, 1) == 0;
         }, "a null view draws nothing and answers 0"},
        {30, "Api_PanView(DC, view, dx, dy, A, B, pair, 1)", [](Env& e) {
           Surface surface;
           return e.api->Api_PanView(surface.dc, nullptr, 5, 5, nullptr, nullptr, nullptr, 1) == 0;
         }, "a null view is refused (0)"},
        {31, "MapEngine_SetDataDir(engine, folder)", [](Env& e) {
           // Setting the directory the catalog already names changes nothing for the rows that
           // follow. The answers are compared as text, so the engine may return a copy of its own.
           return std::string(e.api->MapEngine_SetDataDir(e.engine, e.shared->catalog->mapDir)) ==
                  e.shared->catalog->mapDir;
         }, "returns the data directory"},
        {32, "MapEngine_Start(engine, 0) / 33 NavEngine_Start(nav): started by the shell", [](Env& e) {
           // Neither function is called here, because the shell has already started both. The row
           // looks at what the starts left behind: a route engine and a current map.
           return e.engine->routeEngine != nullptr && e.shared->catalog->currentMap && *e.shared->catalog->currentMap;
         }, "MapEngine_Start takes the engine alone"},
        {34, "Api_ViewCommand(view, command, a, b, c, A, B, pair); 1 without a view", [](Env& e) {
           return e.api->Api_ViewCommand(nullptr, 4, 1, 0, 0, nullptr, nullptr, nullptr) == 1;
         }, "a press on the map is sub-event 11, which the core also takes as the start of a held pointer that glides after 500 ms"},
        {35, "MapView_ScreenToMapPt / 36 MapView_MapToScreenPt: inverse of each other", [](Env& e) {
           float x, y;
           int32_t sx, sy;
           // The screen takes whole pixels, so the way back may round to a neighbour. For x = 100
           // the values 99, 100 and 101 pass.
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
           // The point goes from degrees to map units and back. A float near 112 moves in steps of
           // about 0.0000076 degrees, so the allowance of 0.0001 leaves room for some thirteen
           // steps of rounding. The last call passes a valid handle to an empty cell and not a
           // null handle.
           return e.api->Map_LonLatToMap(e.map, &x, &y, lon, lat) == 1 &&
                  e.api->Map_MapToLonLat(e.map, x, y, &lo, &la) == 1 && std::abs(lo - lon) < 1e-4 &&
                  e.api->Map_MapToLonLat(&none, x, y, &lo, &la) == 0;
         }},
        {43, "Geom_CalloutOutline: -1 when the anchor lies inside", [](Env& e) {
           RECT r{10, 10, 100, 60};
           POINT* points = nullptr;
           // The anchor at 50, 30 lies within 10 to 100 across and 10 to 60 down, so no pointer
           // can be drawn to it and no outline is made.
           return e.api->Geom_CalloutOutline(e.engine, 50, 30, &r, 8, &points) == -1;
         }},
        {44, "Geo_MetresToMapUnits / 45 Geo_MapUnitsToMetres: linear, inverse", [](Env& e) {
           const float u = e.api->Geo_MetresToMapUnits(e.map, 1000.0f);
           // The test for a positive value is needed beside the round trip: it catches a scale of
           // zero or a negative one before the inverse is taken.
           return u > 0 && std::abs(e.api->Geo_MapUnitsToMetres(e.map, u) - 1000.0f) < 0.5f;
         }},
        {46, "Api_ShowGuidePanel(nav, 1/0) -> GuidePanelState shown", [](Env& e) {
           GuidePanelState* panel = e.shared->guidePanel;
           // The three calls walk through the rule. With userWanted still 0 a show request answers
           // 0, with 1 it answers 1, and a hide request answers 0 again. The field is set back to
           // 0 so that the panel ends as hidden as it began.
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
           // The query carries pointers to this row's own cells. The core writes the road's id and
           // name through them, so they must outlive the call. The point travels as an address in
           // the last word.
           RoadQuery query{&road, nullptr, name, 0, nullptr, nullptr};
           // Without a road found there is no id to search for, so the row fails here and does not
           // go on with an empty one.
           if (e.api->BaseApi_Control(2, e.view, nullptr, &query, reinterpret_cast<intptr_t>(point)) != 1) return false;
           const FoundFeature* f = e.api->Api_FindFeatureByName(e.view, &road, 0, 0);
           // The name is read at the raw byte 14, as the users do, and offsetof ties that number
           // to the declared field. If the record's layout shifts, the row fails even though the
           // member's name still compiles.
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
           // The 3 is the room in both arrays, ids and names alike. Zero areas is a proper answer
           // for a point, so just a negative one fails.
           return e.api->Api_AreasAtPoint(e.map, x, y, 3, ids, names) >= 0;
         }},
        {52, "CodePage_NormalizeKey: spaces removed", [](Env& e) {
           const char* k = e.api->CodePage_NormalizeKey(e.engine->codePage, 936, 86001, "a b c", 5);
           return k && std::string(k) == "abc";
         }},
        {56, "WinText_SetWide / 57 WinText_GetWide: a window's text round trip", [](Env& e) {
           HWND window = e.shell->windows.guide();
           WCHAR kept[64] = {}, back[64] = {};
           // The guide window belongs to the shell, so its text is saved before the probe text
           // goes in and written back before the result is judged.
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
           // The cells are passed by address after the failed load, which shows that freeing empty
           // ones is allowed.
           e.api->Bitmap_Free(&h, &b);
           return loaded == 0 && e.api->Bitmap_Width(nullptr) == 0 && e.api->Bitmap_Height(nullptr) == 0;
         }},
        {63, "MovingObject_Set(engine, GPS record) -> 1", [](Env& e) { return e.api->MovingObject_Set(e.engine, e.shared->gps) == 1; }},
        {64, "Nmea_InputRmcVtg(nav, '$'.., limit, gps, 100) / 65 GGA / 66 GSV", [](Env& e) {
           // The sentences are fed into a record of the row's own, so the GPS state that the shell
           // follows stays as it was.
           GpsRecord scratch{};
           // NMEA writes degrees and minutes together: 3000.000 is 30 degrees and 0 minutes, and
           // 11218.600 is 112 degrees and 18.6 minutes, which is 112.31 degrees. This sentence and
           // the RMC one give the same position.
           const char gga[] = "$GPGGA,123519,3000.000,N,11218.600,E,1,08,0.9,545.4,M,46.9,M,,*4B";
           const char rmc[] = "$GPRMC,123519,A,3000.000,N,11218.600,E,022.4,084.4,230394,003.1,W*66";
           const char gsv[] = "$GPGSV,1,1,01,07,79,048,42*4B";
           const int32_t gotGga = e.api->Nmea_InputGga(e.nav, gga, static_cast<int32_t>(sizeof gga - 1), &scratch);
           const int32_t gotRmc =
               e.api->Nmea_InputRmcVtg(e.nav, rmc, static_cast<int32_t>(sizeof rmc - 1), &scratch, 100);
           const int32_t gotGsv = e.api->Nmea_InputGsv(e.nav, gsv, static_cast<int32_t>(sizeof gsv - 1), &scratch);
           // The three sentences fill different parts of one record: the status letter A comes
           // from RMC and the satellite count of 1 from the field 01 in GSV. The GSV call answers
           // 0 although its count arrives, so its answer must not be read as a failure. Each
           // length leaves out the closing zero.
           return gotGga == 1 && gotRmc == 1 && gotGsv == 0 && scratch.status == 'A' &&
                  std::abs(scratch.lat - 30.0f) < 1e-3f && scratch.satellitesInView == 1;
         }},
        {68, "Follow_UpdateCarPosition(nav) -> 0", [](Env& e) { return e.api->Follow_UpdateCarPosition(e.nav) == 0; }},
        {69, "Track_Load(nav, path): 0 for a missing log", [](Env& e) { return e.api->Track_Load(e.nav, "\\NoSuch.tce") == 0; }},
        {70, "Api_ViewStyleBlock(view) / 71 Api_ClassStyle / 72 Api_RoadTypeOf", [](Env& e) {
           const char* street = e.api->Api_ClassStyle(e.view, 200);
           // Without a style for class 200 the type stays 0, which lies outside 1 to 9, so the row
           // fails without passing a null style on.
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
           // The user word carries the address of the counter, because a plain function pointer
           // cannot capture it. The comma expression counts and then answers 1. With an id that
           // the index does not hold, the function must not be called at all.
           e.api->Api_EnumIndexRecords(e.map, &missing, [](void* user, const kit::ObjId*, const void*, float, float) {
             return ++*static_cast<int32_t*>(user), 1;
           }, &crossings);
           // The keywords have to occur in the order given: A and then C are found in ABC, whereas
           // C and then A are not, which answers -1.
           return e.api->Api_MatchKeywords(e.map, 2, inOrder, "ABC", 3) == 1 &&
                  e.api->Api_MatchKeywords(e.map, 2, reversed, "ABC", 3) == -1 &&
                  e.api->Api_QueryMessage(12345, nullptr) == 0 && crossings == 0;
         }},
        {77, "Api_SetCodePage(engine, code page, variant): both kept in the draw state, the code page returned",
         [](Env& e) {
           // The values are those the device was configured with, so the text conversions in the
           // later rows keep working on the same code page.
           return e.api->Api_SetCodePage(e.engine, 936, 86001) == 936 && e.shared->draw->codePage == 936 &&
                  e.shared->draw->codePageVariant == 86001;
         }},
        {78, "Settings_Save(nav, 1)", [](Env& e) { return e.api->Settings_Save(e.nav, 1) == 1; }},
        {81, "CodePage_AnsiToWideBuf / 82 CodePage_WideToAnsiBuf / 83 NoShape round trip", [](Env& e) {
           kit::CodePageTable* t = e.engine->codePage;
           // Six GBK bytes, two for each of the three characters of the eastern district's name.
           // The same text serves in both directions, so the narrow form must come back byte for
           // byte.
           const char* gbk = "\xB6\xAB\xB3\xC7\xC7\xF8";
           const std::u16string wide = e.api->CodePage_AnsiToWideBuf(t, gbk, 6);
           WCHAR buffer[16] = {};
           e.api->CodePage_AnsiToWideNoShape(t, gbk, 6, buffer);
           return wide == u"东城区" && std::u16string(buffer) == wide &&
                  std::string(e.api->CodePage_WideToAnsiBuf(t, u"东城区")) == gbk;
         }, "slot 82 takes no length"},
        {84, "Voice_SpokenDistance(nav, metres) -> the clips that say it", [](Env& e) {
           const char* clips = e.api->Voice_SpokenDistance(e.nav, 300);
           // 300 metres are spoken as three, hundred, metres: one clip name each, closed by a
           // backquote. It is the same list form that Voice_Play takes in row 1.
           return clips && std::string(clips) == "3`100`Meter`";
         }},
        {88, "ListCtl_Add .. 99 ListCtl_SetWindow (86 ListBtn_Draw)", [](Env& e) {
           auto list = std::make_unique<kit::ListCtl>();
           e.api->ListCtl_Init(list.get());
           // Add answers the new count, here 1. The insert at index 0 pushes "one" back to index
           // 1, so "zero" has to be first, and index 5 of a list of two gives null.
           const int32_t n = e.api->ListCtl_Add(list.get(), "one");
           e.api->ListCtl_Insert(list.get(), 0, "zero");
           const bool ok = n == 1 && e.api->ListCtl_GetCount(list.get()) == 2 &&
                           std::string(e.api->ListCtl_GetItem(list.get(), 0)) == "zero" &&
                           e.api->ListCtl_GetItem(list.get(), 5) == nullptr;
           e.api->ListCtl_Clear(list.get());
           // After the clear the count is 0 and the selection may be 0 or negative. The drawing
           // and message slots are tested for presence alone.
           return ok && e.api->ListCtl_GetCount(list.get()) == 0 && e.api->ListCtl_GetSel(list.get()) <= 0 &&
                  e.api->ListBtn_Draw && e.api->ListCtl_Paint && e.api->ListCtl_OnMessage && e.api->ListCtl_SetWindow &&
                  e.api->ListCtl_SetSel;
         }},
        {100, "PointList_Init .. 107 PointList_Replace: -2 past the end, -1 outside", [](Env& e) {
           kit::PointList list{};
           e.api->PointList_Init(&list);
           const bool named = std::string(list.path) == "FriendMap";
           // The list is pointed at a file of its own right after the default name has been
           // checked. Otherwise the changes below would be made under the name of the friends'
           // list.
           std::strcpy(list.path, "\\Roavel\\ProbeList");
           e.api->PointList_Append(&list, 1.0f, 2.0f, 0);
           e.api->PointList_Insert(&list, 0);
           // One append and one insert make two entries. Index 5 is past the end and answers -2,
           // without taking an entry away.
           const bool ok = list.count == 2 && e.api->PointList_Delete(&list, 5) == -2;
           // With two entries, 9 is no valid current index, so there is nothing to replace and the
           // answer is -1.
           list.current = 9;
           const bool replace = e.api->PointList_Replace(&list) == -1;
           // Here -1 is a valid argument, unlike the 5 above. The list is then loaded again from
           // its path, and the count of 0 shows that no entry comes back.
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
           // The values just read are written back, so the volume stays as it was. The second read
           // shows that both channels came through unchanged.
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
           // The refused point should have left nothing, but the clear makes sure that neither the
           // following rows nor the planning further down start with leftover route points.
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
           // The value 7 must survive: an unknown code has to leave the output cell alone as well
           // as answer 0.
           return e.api->BaseApi_Control(424242, nullptr, nullptr, &out, 0) == 0 && out == 7;
         }},
    };
    std::vector<std::string> differences;
    // These are expectations and not assertions, so one failing row does not hide the rest. A
    // known difference is merely collected for the printout at the end and does not fail the test;
    // what the core really does is already what the row checks.
    for (const SlotRow& r : rows) {
      EXPECT_NE(Slots(e.api)[r.slot], nullptr) << "slot " << r.slot << " " << r.what;
      EXPECT_TRUE(r.answers(e)) << "slot " << r.slot << " " << r.what;
      if (*r.differs) differences.push_back("slot " + std::to_string(r.slot) + ": " + r.differs);
    }
    ASSERT_NE(s.base()->ext->Route_AlongPoints, nullptr);

    // Control codes: getters and setters (the functions handed out follow
    // the route, below).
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
    // The same variable serves both calls. It has to be still 0 after the call without the
    // navigator, so the positive value can come only from this one.
    e.api->BaseApi_Control(22, e.nav, nullptr, &lead, 0);
    EXPECT_GT(lead, 0.0f) << "code 22: the lead time";
    differences.push_back("control code 22 takes the navigator as its first argument, not 0");
    float row[3] = {};
    e.api->BaseApi_Control(19, e.nav, nullptr, row, 0);
    EXPECT_GT(row[0], 0.0f) << "code 19: a row of the metres prompt table";
    int32_t defaults = -1;
    e.api->BaseApi_Control(14, e.nav, &defaults, nullptr, 0);
    EXPECT_EQ(defaults, 1) << "code 14: both prompt tables hold their defaults";
    // Any row that differs from the defaults would do. It is sent through code 11 to make the flag
    // of code 14 turn from 1 to 0, and code 10 then turns it back to 1, which also leaves the
    // prompt tables as they were for the route below.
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
    // Kept to be put back after the planning. Until then the shell's own handler is not called for
    // navigation events.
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
    // The start lies in the western district and the destination in the eastern one, so the route
    // has to be planned across the two region maps. An answer of 0 means the point was refused, as
    // the null-view rows showed.
    ASSERT_NE(e.api->Api_SetStart(e.view, 112.27f, 30.0f), 0);
    ASSERT_NE(e.api->Api_SetDestination(e.view, 112.33f, 30.005f), 0);
    // The windows run until the first leg exists or 10 seconds have passed. If the time runs out,
    // the checks of the events and of the leg below report it.
    s.windows.RunUntil([&] { return route->legCount > 0; }, 10000);
    route->eventFn = shellEvents;
    bool begin = false, end = false;
    for (auto [id, code] : events) {
      EXPECT_EQ(id, 5003);
      begin |= code == NAVEV_PLAN_BEGIN;
      end |= code == NAVEV_PLAN_END;
    }
    EXPECT_TRUE(begin && end) << "planning begins (8) and ends (9)";
    const RouteResult* leg = route->currentResult;
    ASSERT_NE(leg, nullptr);
    // More than two steps are needed because a row below reads step 1 and its first point, and
    // because the route must have a maneuver on its way.
    ASSERT_GT(leg->stepCount, 2);
    // Slot 2 on the route: the maneuver records from step 0, the first
    // maneuver's step returned and given out.
    int32_t next = -7;
    // Starting from -7 tells a cell that was not written from the -1 that stands for no maneuver.
    const int32_t first = e.api->Guide_GetManeuver(e.nav, 0, &next);
    EXPECT_GE(first, 0);
    EXPECT_EQ(next, first);
    EXPECT_EQ(e.shared->maneuvers[0].valid, 1);
    EXPECT_EQ(e.shared->maneuvers[0].routeStep, first);

    // Control codes that hand functions out: each function, taken through
    // the users' prototypes, answers for a known input (the junction
    // helpers at the first maneuver of the route just planned).
    const ManeuverEntry turn = e.shared->maneuvers[0];
    // The clone and the font are passed on from row to row, which is why the codes below are not
    // in numeric order. Code 34 makes the view, 33 to 39 use it and 37 releases it; code 49 opens
    // the font, 50 measures with it and 48 closes it.
    MapView* clone = nullptr;
    kit::FontEngine* font = nullptr;
    // The cells are declared outside the rows because the clone is given their addresses and later
    // rows draw with them. They must last until the clone has been released.
    struct CloneCells {
      float lon, lat, heightOut, widthDegrees, x, y, heightMetres, widthUnits;
      int32_t coordMode, anchorX, anchorY, redraw;
      float sinRot, cosRot, rotation, rotationBase;
    } cells{};
    const std::vector<HandOutRow> handOuts = {
        {26, "TextOut_DotFontRun(text out, size, text, bytes, size out, font out, wide): none without the "
             "shell's dot fonts", [](Env& e, void* fn) {
           SIZE size{7, 7};
           // The pointer starts as a non-null value that is not a font, so finding null afterwards
           // proves that the call wrote it. It is compared but never followed.
           kit::DotFont* found = reinterpret_cast<kit::DotFont*>(&size);
           WCHAR wide[512] = {};
           return As<TextOutDotFontRunFn>(fn)(e.engine->textOut, 16, "Roavel", 6, &size, &found, wide) ==
                      nullptr &&
                  found == nullptr;
         }},
        {28, "Maneuver_IsRoadClass(id): 1 for the road classes 200 to 249", [](Env&, void* fn) {
           auto isRoad = As<decltype(&guide::Maneuver_IsRoadClass)>(fn);
           // The top byte of an id is the class less 100: class 200 gives 0x64000005 and 249 gives
           // 0x95000005. The row thus tests both ends of the range and 250, the first class past
           // it. The top byte 0xFF would be class 355.
           auto id = [](uint32_t layerClass) { return kit::ObjId{(layerClass - 100) << 24 | 5u}; };
           return isRoad(id(200)) == 1 && isRoad(id(249)) == 1 && isRoad(id(150)) == 0 && isRoad(id(250)) == 0 &&
                  isRoad(0xFF000005u) == 0;
         }},
        {29, "Api_JunctionGeometry(view, step, probe, turn, approach, departure): the bearings of the maneuver "
             "records", [&](Env& e, void* fn) {
           // All three start at -1, which is no bearing. The turn angle must lie within 0 to 360,
           // and the other two must agree with the maneuver record to a hundredth of a degree.
           float angle = -1, approach = -1, departure = -1;
           As<decltype(&Api_JunctionGeometry)>(fn)(e.view, turn.routeStep, guide::kProbeUnits, &angle, &approach,
                                                   &departure);
           return std::fabs(approach - turn.angleIn) < 0.01f && std::fabs(departure - turn.angleOut) < 0.01f &&
                  angle >= 0 && angle <= 360;
         }},
        {30, "Api_JunctionArms(view, step, class, turn, approach, kinds): a class other than straight on stays",
         [&](Env& e, void* fn) {
           auto arms = As<decltype(&Api_JunctionArms)>(fn);
           // The first class must stay 3. The straight one may stay 2 or be refined to 5, 6 or 7,
           // depending on the arms the junction has. The third shows that a null view changes
           // nothing.
           int32_t right = 3, straight = 2, untouched = 2;
           arms(e.view, turn.routeStep, &right, 270.0f, turn.angleIn, 1, 1);
           arms(e.view, turn.routeStep, &straight, 180.0f, turn.angleIn, 1, 1);
           arms(nullptr, turn.routeStep, &untouched, 180.0f, turn.angleIn, 1, 1);
           return right == 3 && (straight == 2 || (straight >= 5 && straight <= 7)) && untouched == 2;
         }},
        {31, "Guide_MergeKinds(word, first, second): the one change that is said", [](Env&, void* fn) {
           auto merge = As<decltype(&guide::Guide_MergeKinds)>(fn);
           const struct {
             int32_t word, first, second, wantFirst, wantSecond;
           } cases[] = {{0, 9, 2, 9, 1}, {0, 1, 5, 1, 5}, {0, 2, 1, 2, 1}, {0, 3, 3, 1, 1}, {4, 2, 5, 1, 1}};
           for (const auto& k : cases) {
             // The function rewrites both kinds in place, so it works on copies and the table
             // stays constant.
             int32_t a = k.first, b = k.second;
             merge(&k.word, &a, &b);
             if (a != k.wantFirst || b != k.wantSecond) return false;
           }
           return true;
         }},
        {32, "Api_JunctionRoads(clear, map, map id, link, x, y, probe): the roads leaving a node of the route; "
             "null after a clear", [&](Env& e, void* fn) {
           auto roads = As<decltype(&Api_JunctionRoads)>(fn);
           const RouteStep& step = leg->steps[1];
           const MapPointF at = leg->points[step.firstPoint];
           const JunctionCacheEntry* entry = roads(0, e.shared->catalog->currentMap, step.mapId, step.nodeIndex, at.x,
                                                   at.y, static_cast<int32_t>(guide::kProbeUnits));
           int leaving = 0;
           // The loop condition also tests the entry, so a null answer counts no roads and is
           // never followed. An arm counts when it has a link, a road class from 200 to 249 and a
           // bearing within the circle.
           for (int i = 0; entry && i < kJunctionRoads; ++i)
             leaving += entry->roads[i].link >= 0 && entry->roads[i].layerCode >= 200 &&
                        entry->roads[i].layerCode <= 249 && entry->roads[i].bearing >= 0 &&
                        entry->roads[i].bearing <= 360;
           // The entry is read before the clearing call, which && guarantees by going from left to
           // right. At least two roads are expected, because a route comes into the node by one
           // and leaves by another.
           return entry && entry->link == step.nodeIndex && leaving >= 2 &&
                  roads(1, e.shared->catalog->currentMap, 0, 0, 0, 0, 0) == nullptr;
         }},
        {34, "MapView_Clone(engine, view, width, height): a view of its own", [&](Env& e, void* fn) {
           // The size of 64 x 48 returns in the rows below: as the middle point 32, 24 among the
           // cells and as the size of the back buffer.
           clone = As<decltype(&MapView_Clone)>(fn)(e.engine, e.view, 64, 48);
           return clone && clone != e.view;
         }},
        {33, "MapView_BindParamCells(view, sixteen cells): 1, 0 without a view", [&](Env& e, void* fn) {
           const NavViewState* v = e.shared->view;
           // The clone looks at the centre of the shell's view, anchored in the middle of its 64 x
           // 48 pixels. A sine of 0 and a cosine of 1 mean no rotation, and the redraw cell is 1
           // so that a frame is wanted.
           cells = CloneCells{v->centreLon, v->centreLat, 0, 0.002f, v->centreX, v->centreY, 0, 200.0f,
                              0,           32,          24, 1, 0,      1,           0,           0};
           auto bind = As<decltype(&MapView_BindParamCells)>(fn);
           // The sixteen addresses follow the order of the struct's fields, and several neighbours
           // share a type, so the compiler would not notice two that were swapped.
           auto bindTo = [&](MapView* view) {
             return bind(view, &cells.lon, &cells.lat, &cells.heightOut, &cells.widthDegrees, &cells.x, &cells.y,
                         &cells.heightMetres, &cells.widthUnits, &cells.coordMode, &cells.anchorX, &cells.anchorY,
                         &cells.redraw, &cells.sinRot, &cells.cosRot, &cells.rotation, &cells.rotationBase);
           };
           return bindTo(clone) == 1 && bindTo(nullptr) == 0;
         }},
        {35, "MapView_GetBuffers(view, back, screen, present): the clone's buffers of its size", [&](Env&, void* fn) {
           kit::DrawSurface* back = nullptr;
           kit::DrawSurface* screen = nullptr;
           HBITMAP present = nullptr;
           As<decltype(&MapView_GetBuffers)>(fn)(clone, &back, &screen, &present);
           return back && screen && back->section.dsBm.bmWidth == 64 && back->section.dsBm.bmHeight == 48;
         }},
        {36, "MapView_RenderSync(view): the frame drawn at once, 1", [&](Env&, void* fn) {
           return OnItsOwnThread([&] { return As<decltype(&MapView_RenderSync)>(fn)(clone); }) == 1;
         }},
        {39, "MapView_DrawPolyline(style, view, count, points, ...): 1 for a line drawn across the view",
         [&](Env&, void* fn) {
           const COLORREF red = 0x000000FF;
           // The style holds a pointer to the colour and not the colour itself, so the local above
           // has to live until the line has been drawn.
           kit::DrawStyle style{};
           style.fillColour = &red;
           style.width = 4;
           // The line runs 80 units to each side of the centre. That is 160 of the 200 units the
           // clone is wide, so both ends lie inside the view.
           const MapPointF line[2] = {{cells.x - 80, cells.y}, {cells.x + 80, cells.y}};
           return OnItsOwnThread([&] {
                    return As<decltype(&MapView_DrawPolyline)>(fn)(&style, clone, 2, line, "", 16, 2.0f, red, 1,
                                                                   nullptr);
                  }) == 1;
         }},
        {37, "MapView_Release(view, 0): 1, 0 for none", [&](Env&, void* fn) {
           auto release = As<decltype(&MapView_Release)>(fn);
           const bool freed = release(clone, 0) == 1;
           // Emptied at once so that nothing after this row can reach the released view.
           clone = nullptr;
           return freed && release(nullptr, 0) == 0;
         }},
        {49, "Font_Open(path): an engine with the font's face", [&](Env&, void* fn) {
           // The device path of the font copied in before the shell started. The engine pointer
           // and its face are both tested, as the next row measures with them.
           font = As<decltype(&kit::Font_Open)>(fn)("\\Roavel\\probe.ttf");
           return font && font->face;
         }},
        {50, "Font_Measure(engine, pixels, angle, text, count, size): the text's extent, 0 for none",
         [&](Env&, void* fn) {
           auto measure = As<decltype(&kit::Font_Measure)>(fn);
           SIZE size{}, empty{5, 5};
           // The bounds are loose because the exact width depends on the font: six letters at 16
           // pixels must stay under 6 x 16 = 96. The empty text has to answer 0 and also reset its
           // width, which began at 5.
           return measure(font, 16, 0.0f, u"Roavel", -1, &size) == 1 && size.cx > 30 && size.cx < 96 &&
                  size.cy >= 12 && size.cy <= 24 && measure(font, 16, 0.0f, u"", -1, &empty) == 0 && empty.cx == 0;
         }},
        {48, "Font_Close(engine): the engine let go", [&](Env&, void* fn) {
           As<decltype(&kit::Font_Close)>(fn)(font);
           font = nullptr;
           return true;
         }},
        {80, "Guide_ClassifyRoadWords(class label, name): the road's kind", [](Env&, void* fn) {
           auto kind = As<decltype(&guide::Guide_ClassifyRoadWords)>(fn);
           // The label alone does not decide: a highway whose name contains EXIT counts as an
           // ordinary road, and so does one without a label.
           return kind("HIGHWAY", "G4") == guide::kRoadHighway && kind("HIGHWAY", "G4 EXIT") == guide::kRoadOrdinary &&
                  kind("TUNNEL", "T1") == guide::kRoadTunnel && kind("CIRCLE", "") == guide::kRoadRoundabout &&
                  kind("STREET", "Main") == guide::kRoadOrdinary && kind(nullptr, "G4") == guide::kRoadOrdinary;
         }},
        {81, "Api_ClassStyle(view, class): slot 71's style of the class", [](Env& e, void* fn) {
           const char* street = As<decltype(e.api->Api_ClassStyle)>(fn)(e.view, 200);
           // The pointers are compared and not the texts, so both ways must lead to the very same
           // style.
           return street && street == e.api->Api_ClassStyle(e.view, 200);
         }},
    };
    for (const HandOutRow& r : handOuts) {
      // Starts out null for every code, so a code that hands nothing out is caught by the
      // assertion below before anything is called through it. These functions come through the
      // third argument, unlike that of code 5.
      void* fn = nullptr;
      e.api->BaseApi_Control(r.code, nullptr, nullptr, &fn, 0);
      ASSERT_NE(fn, nullptr) << "control code " << r.code << " " << r.what;
      EXPECT_TRUE(r.answers(e, fn)) << "control code " << r.code << " " << r.what;
    }
    differences.push_back("events 5 and 19: the core posts 5 when a simulated drive arrives, "
                          "19 for a guidance refresh");

    // The shared records' fields the users read, by name; byte layouts where
    // records cross into files or shared memory.
    static_assert(sizeof(ManeuverEntry) == 80 && sizeof(RouteStep) == 64 && sizeof(GisBase) == 216);
    // Checked by the compiler, so a changed layout stops the build before the test can run.
    static_assert(offsetof(GpsRecordWire, status) == 58 && offsetof(GpsRecordWire, localTime) == 728);
    const DisplayBlock* display = e.shared->display;
    EXPECT_EQ(display->moduleInstance, s.c->state->moduleInstance) << "DisplayBlock word 0";
    // A difference of one float means the latitude follows the longitude directly, 4 bytes on,
    // which is the step from 1172 to 1176.
    EXPECT_EQ(&display->cursorLat - &display->cursorLon, 1) << "+1172/+1176 the map cursor's position";
    // The addresses are compared: the shared block has to point at the engine's own field and not
    // at a copy of its value.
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
    // The shell is left explicitly so that the answer can be checked; the destructor that follows
    // could not report it.
    EXPECT_EQ(s.Exit(), 1);
  }
  // The inner block has ended, so the shell and then the device are already gone. Both were built
  // and taken down under the quiet clock, and later tests get the real one.
  Platform_UseRealClock();
}

}  // namespace
