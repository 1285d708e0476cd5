// The shell's overlays on the real core and the demo city: the selection
// callout placed beside its point (mirrored to the right near the left
// edge, above the point in the lower half, never more than six lines),
// drawn from a surface of the shell's with its pointer reaching the point;
// at most eight warning points labelled per frame, each with the name our
// commands wrote and where they wrote it; the set home points near the
// centre and every vehicle of the network link, drawn into a real frame of
// the map; the DIB-aware blit. The callouts and the warning points'
// labels are compared with golden pictures (tests/shell/golden).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/busy.h"
#include "kit/point_list.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/commands/commands.h"
#include "shell/context/nav_core.h"
#include "shell/events/map_paint.h"
#include "shell/events/overlay.h"
#include "shell/gps/net_link.h"
#include "shell/places/homes.h"
#include "tests/kit/font_support.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/golden_picture.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

// Empties the shell's point list and keeps the file the shell named for it
// in the device's folder: a plain reset names the bare default, so the
// next append would write a "FriendMap" into the folder the tests run from.
void EmptyList(kit::PointList* list) {
  char path[sizeof list->path];
  std::memcpy(path, list->path, sizeof path);
  kit::PointList_Reset(list);
  std::memcpy(list->path, path, sizeof path);
}

constexpr uint16_t kPaper = 0x0000;  // black, so the white-keyed balloon shows
constexpr COLORREF kFill = 0x0000FFFF;  // yellow
constexpr uint16_t kFillPixel = 0xFFE0;

class Overlay : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    d_.WriteConfig({});
    d_.LinkMap(DemoCityPackage());
    // The language folder's TrueType font, so that the lines are drawn.
    fs::create_directories(d_.Install("cn"));
    if (fs::exists(fonttest::kSans)) {
      fs::copy_file(fonttest::kSans, d_.Install("cn/map.ft"));
      fs::copy_file(fonttest::kHei, d_.Install("cn/map.fta"));
    }
    s_ = std::make_unique<StaticShell>();
  }
  void TearDown() override {
    s_.reset();
    Platform_UseRealClock();
  }
  DisplayBlock* display() const { return s_->shared()->display; }
  // The screen after a few map frames drawn afresh.
  std::vector<uint16_t> FreshFrame() {
    NavViewState* view = s_->shared()->view;
    for (int i = 0; i < 3; ++i) {
      NavView_AskRedraw(view);
      InvalidateRect(view->mapWindow, nullptr, FALSE);
      s_->windows.RunFor(1500);
    }
    return ScreenPixels();
  }
  // A selection of `lines` lines, 16 pixels high, shown for a few paints.
  void Select(int32_t lines) {
    s_->windows.Hold();  // the render thread's overlay reads the record
    SelectionView sel = Selection_Of(display());
    for (int32_t i = 0; i < kCalloutLines; ++i)
      std::snprintf(sel.lines[i], kCalloutLineBytes, "Line %d of the place", i + 1);
    *sel.lineCount = lines;
    *sel.lineHeight = 16;
    *sel.fill = kFill;
    *sel.text = 0x00000000;
    *sel.blend = 1;  // every pixel but the white ones
    *sel.paintsLeft = 3;
    display()->calloutHidden = 0;
  }
  Device d_{{kCore}};
  std::unique_ptr<StaticShell> s_;
};

void SavePicture(const fonttest::Section& section, const std::string& name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/overlay");
  Platform_SavePng(section.bitmap(), (std::string(ROAVEL_TEST_OUTPUT_DIR "/overlay/") + name).c_str());
#else
  (void)section;
  (void)name;
#endif
}

// A callout's golden area: its box and its point, 4 pixels around, within
// the 800 x 480 view.
RECT CalloutArea(const RECT& box, POINT anchor) {
  return RECT{std::max<LONG>(std::min(box.left, anchor.x) - 4, 0), std::max<LONG>(std::min(box.top, anchor.y) - 4, 0),
              std::min<LONG>(std::max(box.right, anchor.x) + 4, 800),
              std::min<LONG>(std::max(box.bottom, anchor.y) + 4, 480)};
}

TEST_F(Overlay, TheCalloutSitsBesideItsPointMirroredNearTheLeftEdgeAndAboveInTheLowerHalf) {
  ASSERT_GE(s_->readyMs, 0);
  const RECT view = s_->shared()->view->fitRect;
  ASSERT_EQ(view.right, 800);
  ASSERT_EQ(view.bottom, 480);
  struct Case {
    const char* name;
    POINT anchor;
    bool right;  // the balloon right of the point
    bool above;  // the balloon above the point
  };
  const Case cases[] = {
      {"callout-upper-middle.png", {500, 100}, false, false},
      {"callout-left-edge.png", {20, 100}, true, false},
      {"callout-lower-half.png", {500, 400}, false, true},
      {"callout-lower-left.png", {30, 420}, true, true},
  };
  Select(3);
  for (const Case& c : cases) {
    fonttest::Section section(800, 480);
    section.Fill(kPaper);
    RECT box{};
    ASSERT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), c.anchor, &box), 1) << c.name;
    SavePicture(section, c.name);
    EXPECT_EQ(box.bottom - box.top, 3 * 16 + 8) << c.name;
    if (c.right)
      EXPECT_GT(box.left, c.anchor.x) << c.name;
    else
      EXPECT_LT(box.right, c.anchor.x) << c.name;
    if (c.above)
      EXPECT_LT(box.bottom, c.anchor.y) << c.name;
    else
      EXPECT_GT(box.top, c.anchor.y) << c.name;
    EXPECT_GE(box.left, 0) << c.name;
    EXPECT_LE(box.right, 800) << c.name;
    // The balloon's fill inside the box and at its pointer near the point;
    // the white of the shell's surface is keyed out around it.
    EXPECT_EQ(section.At((box.left + box.right) / 2, box.bottom - 3), kFillPixel) << c.name;
    int nearPoint = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        nearPoint += section.At(c.anchor.x + dx, c.anchor.y + dy) == kFillPixel;
    EXPECT_GT(nearPoint, 0) << c.name << ": the pointer reaches the point";
    EXPECT_EQ(section.At(c.right ? 799 : 0, c.above ? 0 : 479), kPaper) << c.name;
    EXPECT_EQ(section.CountNot(0xFFFF), static_cast<int>(section.Pixels().size()))
        << "no white pixel came over";
    if (fs::exists(fonttest::kSans)) {
      int ink = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ink += section.At(x, y) == 0x0000;
      EXPECT_GT(ink, 60) << c.name << ": the lines are written";
      // The balloon, its pointer and its text as they were looked at.
      EXPECT_EQ(test::CompareWithGolden(section.dc(), CalloutArea(box, c.anchor), test::GoldenPath("shell", c.name)),
                "");
    }
  }
}

TEST_F(Overlay, TheCalloutWritesAPlacesChineseLines) {
  ASSERT_GE(s_->readyMs, 0);
  if (!fs::exists(fonttest::kHei)) GTEST_SKIP() << "no Chinese font";
  // The lines as the map's code page (GBK) holds them: a petrol station's
  // name, its street and number, its telephone.
  SelectionView sel = Selection_Of(display());
  const char* lines[] = {"\xBB\xA8\xD4\xB0\xBC\xD3\xD3\xCD\xD5\xBE",                 // 花园加油站
                         "\xB3\xA4\xB0\xB2\xCE\xF7\xBD\xD6 88\xBA\xC5",               // 长安西街 88号
                         "\xB5\xE7\xBB\xB0 027-8888"};                                // 电话 027-8888
  for (int32_t i = 0; i < 3; ++i) std::snprintf(sel.lines[i], kCalloutLineBytes, "%s", lines[i]);
  *sel.lineCount = 3;
  *sel.lineHeight = 20;
  *sel.fill = kFill;
  *sel.text = 0x00000000;
  *sel.blend = 1;
  *sel.paintsLeft = 3;
  display()->calloutHidden = 0;
  fonttest::Section section(800, 480);
  section.Fill(kPaper);
  RECT box{};
  const POINT anchor{300, 120};
  ASSERT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), anchor, &box), 1);
  SavePicture(section, "callout-chinese.png");
  EXPECT_EQ(box.bottom - box.top, 3 * 20 + 10);
  int ink = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) ink += section.At(x, y) == 0x0000;
  EXPECT_GT(ink, 200) << "the Chinese lines are written";
  EXPECT_EQ(test::CompareWithGolden(section.dc(), CalloutArea(box, anchor),
                                    test::GoldenPath("shell", "callout-chinese.png")),
            "");
}

TEST_F(Overlay, TheCalloutShowsAtMostSixLinesAndNotWhenHiddenOrOffTheView) {
  ASSERT_GE(s_->readyMs, 0);
  fonttest::Section section(800, 480);
  RECT box{};
  Select(200);  // a record that claims more lines than it holds
  ASSERT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 1);
  EXPECT_EQ(box.bottom - box.top, 6 * 16 + 8);
  Select(2);
  display()->calloutHidden = -1;
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 0);
  display()->calloutHidden = 0;
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{900, 60}, &box), 0);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, -5}, &box), 0);
  Select(0);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 0);
  // The last counted paint ends the callout.
  Select(2);
  *Selection_Of(display()).paintsLeft = 0;
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 1);
  EXPECT_EQ(*Selection_Of(display()).lineCount, 0);
}

TEST_F(Overlay, AtMostEightWarningPointsNearTheCentreAreLabelled) {
  ASSERT_GE(s_->readyMs, 0);
  const NavViewState* view = s_->shared()->view;
  kit::PointList* list = s_->shared()->pointList;
  ASSERT_NE(list, nullptr);
  EmptyList(list);
  const double scale = 10.0;  // a window of 0.018 degrees, 2,000 map units
  auto add = [&](float x, float y, bool mapUnits, const char* text) {
    UserPoint_Fill(&list->pending, text, mapUnits ? kUserPointWarning : kUserPointPlain, "");
    kit::PointList_Append(list, x, y, 0);
  };
  // Two far away, then nine near ones of both kinds.
  add(view->centreLon + 1.0f, view->centreLat, false, "far");
  add(view->centreX + 5000.0f, view->centreY, true, "far too");
  for (int i = 0; i < 9; ++i) {
    if (i % 2)
      add(view->centreX + 100.0f * i, view->centreY, true, "near");
    else
      add(view->centreLon + 0.001f * i, view->centreLat, false, "near");
  }
  fonttest::Section section(800, 480);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), kWarnLabelsPerFrame);
  // With five near ones all five.
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), 5);
  EmptyList(list);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), 0);
}

// The labels the overlay asks the core for, in order: style and text.
std::vector<std::string> g_labels;
int32_t RecordLabel(MapView*, intptr_t, float, float, const char* style, const char* text, int32_t,
                    int32_t) {
  g_labels.push_back(std::string(style) + " " + text);
  return 1;
}

struct LabelCase {
  const char* command;  // writes the point at the view centre
  const char* style;    // "01" map units, "00" longitude and latitude
};

TEST(OverlayWarnPoints, PointsTheCommandsWriteAreLabelledWithTheirNamesWhereTheyWereWritten) {
  Platform_UseQuietClock(1);
  {
    Device device{{kCore, kPanel, kDialogs}};
    device.WriteConfig({});
    device.LinkMap(DemoCityPackage());
    StaticShell shell;
    ASSERT_GE(shell.readyMs, 0);
    SharedBlocks* shared = shell.shared();
    kit::PointList* list = shared->pointList;
    ASSERT_NE(list, nullptr);
    const NavViewState* view = shared->view;
    const LabelCase cases[] = {
        {"AddWarnPosSD_Cur_60", "01"},  // a warning point with a speed, at the cursor in map units
        {"Reg Point", "00"},            // a plain point at the car in longitude and latitude
    };
    for (const LabelCase& k : cases) {
      SCOPED_TRACE(k.command);
      // The render thread draws the overlays through the same table slot
      // and reads the list and the records written here: it is held.
      shell.windows.Hold();
      EmptyList(list);
      shared->display->cursorLon = shared->gps->carLon = view->centreLon;
      shared->display->cursorLat = shared->gps->carLat = view->centreLat;
      ASSERT_EQ(Cmd_Dispatch(shell.c, static_cast<int32_t>(Oprt_EventWord(3, 4)), k.command, nullptr), 1);
      ASSERT_EQ(list->count, 1);
      char name[kUserPointNameBytes];
      UserPoint_Name(list->records[0], name);
      ASSERT_EQ(std::strlen(name), std::strncmp(k.command, "Reg", 3) == 0 ? 8u : 11u);
      g_labels.clear();
      shell.windows.Hold();
      auto* original = shell.base()->api->MapView_DrawLabel;
      shell.base()->api->MapView_DrawLabel = RecordLabel;
      fonttest::Section section(800, 480);
      const int32_t drawn = Overlay_WarnPoints(shell.c, section.dc(), 10.0);
      shell.base()->api->MapView_DrawLabel = original;
      EXPECT_EQ(drawn, 1);
      EXPECT_EQ(g_labels, std::vector<std::string>{std::string(k.style) + " " + name});
    }
    // A name that fills its 30 bytes is labelled whole, and no more of the record.
    shell.windows.Hold();
    EmptyList(list);
    UserPoint_Fill(&list->pending, std::string(40, 'N').c_str(), kUserPointWarning, "99");
    kit::PointList_Append(list, view->centreX, view->centreY, 0);
    g_labels.clear();
    auto* original = shell.base()->api->MapView_DrawLabel;
    shell.base()->api->MapView_DrawLabel = RecordLabel;
    fonttest::Section section(800, 480);
    Overlay_WarnPoints(shell.c, section.dc(), 10.0);
    shell.base()->api->MapView_DrawLabel = original;
    EXPECT_EQ(g_labels, std::vector<std::string>{"01 " + std::string(30, 'N')});
    EmptyList(list);
  }
  Platform_UseRealClock();
}

// A vehicle of the network link at a place, as its sentence brings it.
void Friend(NavCoreContext* c, const std::string& name, const std::string& text, float lon, float lat) {
  char fields[160];
  std::snprintf(fields, sizeof fields, "1,%s,%s,1,0,0,0,0,%.6f,%.6f,0,", name.c_str(), text.c_str(), lon, lat);
  ASSERT_EQ(GpsLink_FriendUpdate(static_cast<FriendTable*>(c->friends), fields, 0,
                                 static_cast<int32_t>(std::strlen(fields))),
            1);
}

TEST_F(Overlay, TheSetHomesNearTheCentreAreLabelledFromTheirFileAsItChanges) {
  ASSERT_GE(s_->readyMs, 0);
  NavCoreContext* c = s_->c;
  const NavViewState* view = s_->shared()->view;
  const float lon = view->centreLon, lat = view->centreLat;
  const double scale = 10.0;  // a window of 0.018 degrees
  fonttest::Section section(800, 480);
  // No "MyHome" yet: nothing, and the missing file is no fault.
  char path[kit::kPointPathSize];
  ASSERT_TRUE(Home_FilePath(c, path, sizeof path));
  std::string hostPath = d_.root() + path;
  for (char& ch : hostPath)
    if (ch == '\\') ch = '/';
  ASSERT_FALSE(fs::exists(hostPath)) << hostPath;
  EXPECT_EQ(Overlay_HomePoints(c, section.dc(), scale), 0);
  struct Case {
    const char* name;
    int32_t home;
    float lon, lat;
    int32_t drawn;  // after this home is saved
  };
  const Case cases[] = {
      {"a home at the centre is drawn", 0, lon, lat, 1},
      {"a second one near it too", 3, lon + 0.01f, lat - 0.01f, 2},
      {"one outside the window is not", 5, lon + 0.02f, lat, 2},
      {"nor one just outside in latitude", 6, lon, lat - 0.0181f, 2},
      {"an unset longitude is skipped", 1, kHomeNotSet, lat, 2},
      {"an unset latitude is skipped", 2, lon, kHomeNotSet, 2},
      {"moving the first away leaves one", 0, lon - 1.0f, lat, 1},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(Cmd_HomeSave(c, k.home, k.lon, k.lat, nullptr)) << k.name;
    EXPECT_EQ(Overlay_HomePoints(c, section.dc(), scale), k.drawn) << k.name;
  }
  // The overlay reads the file: a damaged one draws nothing once the homes
  // change again, and a smaller scale narrows the window.
  EXPECT_EQ(Overlay_HomePoints(c, section.dc(), 0.5), 0) << "a window of 0.0009 degrees";
  test::WriteHostFile(hostPath, std::string("Ver4.0.B\x05\0\0\0short", 17));
  std::atomic_ref<int32_t>(c->state->homesChanged).fetch_add(1);
  EXPECT_EQ(Overlay_HomePoints(c, section.dc(), scale), 0);
}

TEST_F(Overlay, EveryVehicleOfTheLinkIsLabelledAndABusyTableShowsItsLastCopy) {
  ASSERT_GE(s_->readyMs, 0);
  NavCoreContext* c = s_->c;
  auto* table = static_cast<FriendTable*>(c->friends);
  ASSERT_NE(table, nullptr);
  fonttest::Section section(800, 480);
  EXPECT_EQ(Overlay_LinkFriends(c, section.dc(), 10.0), 0) << "an empty table";
  const NavViewState* view = s_->shared()->view;
  // Near and far alike: the vehicles have no window.
  Friend(c, "car1", "Car one", view->centreLon, view->centreLat);
  Friend(c, "car2", "Car two", view->centreLon + 5.0f, view->centreLat);
  auto labels = [&] {
    g_labels.clear();
    s_->windows.Hold();  // the render thread draws through the same slot
    auto* original = c->base->api->MapView_DrawLabel;
    c->base->api->MapView_DrawLabel = RecordLabel;
    Overlay_LinkFriends(c, section.dc(), 10.0);
    c->base->api->MapView_DrawLabel = original;
    return g_labels;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"00 Car one", "00 Car two"}));
  // While the link holds the table the overlay draws what it copied last.
  kit::Busy_Enter(&table->busy, 1);
  table->entries[2] = table->entries[1];
  table->count = 3;
  EXPECT_EQ(Overlay_LinkFriends(c, section.dc(), 10.0), 2);
  kit::Busy_Leave(&table->busy);
  EXPECT_EQ(Overlay_LinkFriends(c, section.dc(), 10.0), 3);
  // A label text that fills its field to the last byte stays within it.
  std::memset(table->entries[0].text, 'x', sizeof table->entries[0].text);
  const std::vector<std::string> cut = labels();
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0], "00 " + std::string(kFriendTextSize - 1, 'x'));
}

TEST_F(Overlay, HomesAndVehiclesShowOnTheMapAtTheirPlaces) {
  ASSERT_GE(s_->readyMs, 0);
  NavCoreContext* c = s_->c;
  NavViewState* view = s_->shared()->view;
  const BaseApiTable* api = c->base->api;
  auto frame = [&] { return FreshFrame(); };
  // About 2.5 m a pixel: 0.02 degrees across the 800 pixels.
  view->visibleWidthDeg = 0.02f;
  view->visibleWidthUnits = 0.02f * kWidthMetresPerDegree;
  const std::vector<uint16_t> before = frame();
  struct Place {
    float lon, lat;
    bool home;
  };
  const float lon = view->centreLon, lat = view->centreLat;
  const Place places[] = {
      {lon - 0.004f, lat + 0.002f, true},
      {lon + 0.003f, lat - 0.002f, true},
      {lon + 0.004f, lat + 0.003f, false},
      {lon - 0.003f, lat - 0.003f, false},
  };
  int homes = 0, vehicles = 0;
  for (const Place& p : places) {
    if (p.home) {
      ASSERT_TRUE(Cmd_HomeSave(c, homes++, p.lon, p.lat, nullptr));
    } else {
      Friend(c, "car" + std::to_string(vehicles), "Car " + std::to_string(vehicles + 1), p.lon, p.lat);
      ++vehicles;
    }
  }
  const std::vector<uint16_t> after = frame();
#ifdef ROAVEL_TEST_OUTPUT_DIR
  fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/overlay");
  HDC screen = GetDC(view->mapWindow);
  Platform_SavePng(screen, ROAVEL_TEST_OUTPUT_DIR "/overlay/homes-and-vehicles.png");
  ReleaseDC(view->mapWindow, screen);
#endif
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  // Where each place lies on the screen (the vehicles' positions as the
  // table holds them, after the link's datum).
  std::vector<POINT> at;
  const auto* table = static_cast<const FriendTable*>(c->friends);
  for (const Place& p : places) {
    float plon = p.lon, plat = p.lat;
    if (!p.home) {
      const FriendEntry& f = table->entries[at.size() - 2];
      plon = f.lon;
      plat = f.lat;
    }
    int32_t x = 0, y = 0;
    api->MapView_LonLatToScreen2(view->mainView, &x, &y, plon, plat);  // slot 41
    ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << "," << y;
    at.push_back(POINT{x, y});
  }
  // Each place has new pixels around it; the changes stay near the places
  // (an icon, and the vehicle's name beside it).
  int changed = 0, near = 0;
  std::vector<int> around(at.size(), 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      if (before[y * w + x] == after[y * w + x]) continue;
      ++changed;
      bool close = false;
      for (size_t i = 0; i < at.size(); ++i)
        if (std::abs(x - at[i].x) <= 12 && std::abs(y - at[i].y) <= 12) ++around[i], close = true;
        else if (std::abs(y - at[i].y) <= 12 && std::abs(x - at[i].x) <= 90) close = true;
      near += close;
    }
  for (size_t i = 0; i < at.size(); ++i) EXPECT_GT(around[i], 20) << "place " << i;
  EXPECT_EQ(near, changed) << "nothing changed away from the places";
}

TEST_F(Overlay, EightOfNineWarningPointsShowInARealFrameAndTheNinthDoesNot) {
  ASSERT_GE(s_->readyMs, 0);
  NavCoreContext* c = s_->c;
  NavViewState* view = s_->shared()->view;
  const BaseApiTable* api = c->base->api;
  kit::PointList* list = s_->shared()->pointList;
  ASSERT_NE(list, nullptr);
  EmptyList(list);
  auto frame = [&] { return FreshFrame(); };
  // About 2.5 m a pixel: the overlay's window reaches about 200 pixels
  // either side of the centre.
  view->visibleWidthDeg = 0.02f;
  view->visibleWidthUnits = 0.02f * kWidthMetresPerDegree;
  const std::vector<uint16_t> before = frame();
  // Nine points on a grid around the centre, about 150 pixels apart across
  // and 90 down: warning points in map units and plain points in longitude
  // and latitude by turns; the ninth, last in the list, at the bottom middle.
  constexpr float kDegPerPixel = 0.02f / 800;
  const float lon = view->centreLon, lat = view->centreLat;
  const POINT grid[9] = {{-150, 90}, {0, 90}, {150, 90}, {-150, 0}, {0, 0}, {150, 0}, {-150, -90}, {150, -90},
                         {0, -90}};
  MapHandle map = s_->shared()->catalog->currentMap;
  std::vector<POINT> at;
  for (int i = 0; i < 9; ++i) {
    const float plon = lon + grid[i].x * kDegPerPixel, plat = lat + grid[i].y * kDegPerPixel;
    const std::string name = "Warn " + std::to_string(i + 1);
    if (i % 2) {
      float x = 0, y = 0;
      api->Map_LonLatToMap(map, &x, &y, plon, plat);  // slot 40
      UserPoint_Fill(&list->pending, name.c_str(), kUserPointWarning, "");
      kit::PointList_Append(list, x, y, 0);
    } else {
      UserPoint_Fill(&list->pending, name.c_str(), kUserPointPlain, "");
      kit::PointList_Append(list, plon, plat, 0);
    }
    int32_t x = 0, y = 0;
    api->MapView_LonLatToScreen2(view->mainView, &x, &y, plon, plat);  // slot 41
    at.push_back(POINT{x, y});
  }
  const std::vector<uint16_t> after = frame();
  EmptyList(list);
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  // New pixels around each of the first eight (the icon and its name,
  // which the core places on either side), none around the ninth.
  for (size_t i = 0; i < at.size(); ++i) {
    int changed = 0;
    for (LONG y = at[i].y - 12; y <= at[i].y + 12; ++y)
      for (LONG x = at[i].x - 90; x <= at[i].x + 90; ++x)
        if (x >= 0 && x < w && y >= 0 && y < h) changed += before[y * w + x] != after[y * w + x];
    if (i < 8)
      EXPECT_GT(changed, 20) << "point " << i + 1;
    else
      EXPECT_EQ(changed, 0) << "the ninth point is not drawn";
  }
#ifdef ROAVEL_TEST_OUTPUT_DIR
  fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/overlay");
  HDC shown = GetDC(view->mapWindow);
  Platform_SavePng(shown, ROAVEL_TEST_OUTPUT_DIR "/overlay/nine-warning-points.png");
  ReleaseDC(view->mapWindow, shown);
#endif
  if (!fs::exists(fonttest::kSans)) GTEST_SKIP() << "the golden's fonts are missing";
  // The grid's part of the frame as it was looked at (the names reach up
  // to 90 pixels beside their icons).
  RECT area{w, h, 0, 0};
  for (const POINT& p : at)
    area = RECT{std::min(area.left, p.x - 90), std::min(area.top, p.y - 24), std::max(area.right, p.x + 90),
                std::max(area.bottom, p.y + 24)};
  ASSERT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= w && area.bottom <= h);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(test::CompareWithGolden(screen, area, test::GoldenPath("shell", "nine-warning-points.png")), "");
  ReleaseDC(nullptr, screen);
}

TEST(BlitDibAware, KeysOutTheTransparentColourBetweenSectionsAndCopiesOtherwise) {
  fonttest::Section target(20, 10), source(20, 10);
  target.Fill(0x1234);
  source.Fill(0xFFFF);
  source.At(3, 4) = 0xF800;
  EXPECT_EQ(Blit_DibAware(target.dc(), 0, 0, 20, 10, source.dc(), 0, 0, SRCCOPY, 1, 0x00FFFFFF), 1);
  EXPECT_EQ(target.At(3, 4), 0xF800);
  EXPECT_EQ(target.CountNot(0x1234), 1);
  // A DC without a bitmap: BitBlt, answered 0.
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(Blit_DibAware(target.dc(), 0, 0, 20, 10, bare, 0, 0, SRCCOPY, 1, 0x00FFFFFF), 0);
  DeleteDC(bare);
}

}  // namespace
