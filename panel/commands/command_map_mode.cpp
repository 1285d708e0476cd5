// The map-mode family: heading up or north up, 2D or 3D, automatic or
// manual zoom, day or night colours, the automatic night time, the layer
// type, 3D buildings, POI labels, the zoom presets and centring on the car;
// with the "ShowTx" layer switches. A two-state button shows the name of
// the state the map is in; pressing it switches to the other state, and the
// next refresh renames it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/commands/command_families.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/pages/page_change.h"
#include "panel/view/map_mode.h"
#include "panel/view/show_tx.h"

namespace {

// Turns the command text of a panel button into a change of the map view and, when the button is
// refreshed, into its name, check mark and availability. Oprt_MapModeState and Oprt_MapModeRun are
// chains of prefix tests that return 1 for a name they dealt with and 0 otherwise; what the run
// chain does not match goes on to ZoomRun. Both work on the same view and settings records reached
// through Panel(), so a refresh shows what a press changed. The night time and the outside
// day-night source have their own pair, Oprt_NightTimeRun and Oprt_NightState.
constexpr int32_t kBuildingsControl = 3;
constexpr int32_t kPoiLabelCommand = 40;
constexpr int32_t kZoomCountryCommand = 31;
constexpr int32_t kZoomCityCommand = 32;
constexpr int32_t kZoomMaxCommand = 33;
constexpr int32_t kLayerTypeUnit = 1000;
constexpr float kCityScale = 10.0f;
constexpr double kZoomPresetDivisor = 32.0;

// GBK names of the family.
constexpr char kKeepStraightGbk[] = "\xCD\xBC\xCB\xE6\xB3\xB5\xD7\xAA";  // 图随车转
constexpr char kKeepNorthGbk[] = "\xD5\xFD\xB1\xB1\xB3\xAF\xC9\xCF";     // 正北朝上
constexpr char kDayGbk[] = "\xC8\xD5\xBC\xE4\xC4\xA3\xCA\xBD";           // 日间模式
constexpr char kNightGbk[] = "\xD2\xB9\xBC\xE4\xC4\xA3\xCA\xBD";         // 夜间模式
constexpr char kAutoZoomGbk[] = "\xD7\xD4\xB6\xAF\xCB\xF5\xB7\xC5";      // 自动缩放
constexpr char kManualZoomGbk[] = "\xCA\xD6\xB6\xAF\xCB\xF5\xB7\xC5";    // 手动缩放
constexpr char kMap2DGbk[] = "\xB6\xFE\xCE\xAC\xB5\xD8\xCD\xBC";         // 二维地图
constexpr char kMap3DGbk[] = "\xC8\xFD\xCE\xAC\xB5\xD8\xCD\xBC";         // 三维地图

// Only the beginning is compared, so "Day" also matches "DayN" and "Day2". The chains below must
// therefore test the longer names first.
bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
bool Is(const char* text, const char* gbk, const char* english) {
  return Starts(text, gbk) || Starts(text, english);
}

NavViewState* View() { return Panel()->core->view; }
NavSettings* Settings() { return Panel()->core->settings; }

bool ThreeD() { return View()->perspectiveValue == 1; }
// The style number packs two choices: its last digit is 1 for night, and its thousands give the
// layer type. With 2001 the map shows layer 2 at night.
bool Night() { return View()->styleNumber % 10 == 1; }

// Renames a button's command in place (the copy includes the zero).
void Rename(char* name, const char* to) {
  // No buffer size is passed, so the caller's name must have room for the longest replacement.
  // "Keep Straight" needs 14 bytes, more than the 9 of the GBK name it can replace.
  if (name) std::memcpy(name, to, std::strlen(to) + 1);
}

// The day and night buttons are not pressable while an outside source
// switches day and night.
int32_t DayNightType() {
  const PanelSettings* s = Panel()->settings;
  return s && s->outsideDayNight == 1 ? -1 : 1;
}

// With the API entry and a nav object the core is told of the change; otherwise the view field is
// written directly.
void SetHeadingUp(int32_t value) {
  PanelState* p = Panel();
  if (p->api->Nav_SetHeadingUp && p->base->nav) p->api->Nav_SetHeadingUp(p->base->nav, value);  // 116
  else View()->headingUp = value;
}

void Write(const char* key, int32_t value) { Oprt_WriteCfgValue(key, value); }

// The view centred on the map cursor's screen point: its map units and its
// longitude and latitude.
void CentreOnCursor() {
  PanelState* p = Panel();
  NavViewState* view = View();
  const DisplayBlock* d = p->core->display;
  MapHandle map = Panel_CurrentMap();
  // Everything is tested before the first write, so the centre is either replaced in both of its
  // forms or left as it was.
  if (!view->mainView || !map || !p->api->MapView_ScreenToMapPt || !p->api->Map_MapToLonLat) return;
  float x = 0, y = 0, lon = 0, lat = 0;
  p->api->MapView_ScreenToMapPt(view->mainView, d->cursorScreen.x, d->cursorScreen.y, &x, &y);  // 35
  // The longitude and latitude come from the map units of the call before, so the two conversions
  // cannot change places.
  p->api->Map_MapToLonLat(map, x, y, &lon, &lat);  // 39
  view->centreX = x;
  view->centreY = y;
  view->centreLon = lon;
  view->centreLat = lat;
}

// The map under the view centre becomes current when it is another.
void SwitchToCentreMap() {
  PanelState* p = Panel();
  const NavViewState* view = View();
  // The lookup uses centreLon and centreLat, so callers set the centre before they come here.
  if (!p->api->Api_MapIndexAt || !p->base->nav) return;
  const int32_t index = p->api->Api_MapIndexAt(p->base->nav, view->centreLon, view->centreLat);  // 19
  MapCatalog* catalog = p->core->catalog;
  // A negative index leaves the current map in place, and an unchanged one avoids a reload.
  if (index >= 0 && index != catalog->currentIndex) {
    // Region_Reload is not handed the index, so the catalog must hold the new one before the call.
    catalog->currentIndex = index;
    if (p->api->Region_Reload) p->api->Region_Reload(p->base->nav);  // 20
  }
}

void GoToTarget(const OprtButton* button) {
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
}

int32_t ZoomRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  NavViewState* view = View();
  if (Starts(name, "Zoom_Country")) {
    Panel_ViewCommand(kZoomCountryCommand, 0, 0, 0);
    return 1;
  }
  if (Starts(name, "Zoom_City")) {
    const DisplayBlock* d = p->core->display;
    // The view is centred again, and its scale set to 10, only when the cursor is off the anchor
    // point. With the cursor on the anchor just the zoom command is sent.
    if (d->cursorScreen.x != view->anchor.x || d->cursorScreen.y != view->anchor.y) {
      CentreOnCursor();
      view->visibleHeightMetres = kCityScale;
      view->visibleWidthUnits = kCityScale;
      SwitchToCentreMap();
    }
    Panel_ViewCommand(kZoomCityCommand, 0, 0, 0);
    return 1;
  }
  if (Starts(name, "Zoom_Max")) {
    CentreOnCursor();
    Panel_ViewCommand(kZoomMaxCommand, 0, 0, 0);
    return 1;
  }
  // A digit must follow the underscore, which keeps other "Zoom_" words out of the number branch.
  if (Starts(name, "Zoom_") && name[5] >= '0' && name[5] <= '9') {
    const long n = std::strtol(name + 5, nullptr, 10);
    // A number out of range counts as handled but moves nothing, not even the centre.
    if (n <= 0 || n > 1000000) return 1;
    CentreOnCursor();
    // The preset is the number divided by 32: "Zoom_64" gives 2.0 and "Zoom_16" gives 0.5.
    Oprt_SetZoom(static_cast<double>(n) / kZoomPresetDivisor, 0, 0);
    return 1;
  }
  if (Starts(name, "GoStartP")) {
    // During a simulation the command is reported as not handled, and the view stays where it is.
    if (Panel_Simulation() != 0) return 0;
    const GpsRecord* gps = p->core->gps;
    float lon = gps->carLon, lat = gps->carLat;
    // Both coordinates exactly zero are taken as no car position, and the start record of the
    // route is used in their place.
    if (lon == 0 && lat == 0) {
      lon = p->core->route->routePoints[0].lon;
      lat = p->core->route->routePoints[0].lat;
    }
    view->centreLon = lon;
    view->centreLat = lat;
    // The route commands read this text as the name of the cursor's place, so it is emptied when
    // the view moves to the car.
    p->core->display->selection[0] = 0;
    MapHandle map = Panel_CurrentMap();
    // The two results come before the inputs in this call: the map units are written from lon and
    // lat.
    if (map && p->api->Map_LonLatToMap) p->api->Map_LonLatToMap(map, &view->centreX, &view->centreY, lon, lat);
    SwitchToCentreMap();
    Panel_SetRedraw();
    GoToTarget(button);
    Panel_InvalidateMap();
    return 1;
  }
  return 0;
}

}  // namespace

// Returns 1 when the name was dealt with. The name may be rewritten in place, while type and
// checked are set only in the branches that need them, so the caller must give them starting
// values.
int32_t Oprt_MapModeState(char* name, const OprtButton* button, int32_t* type, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  // "ShowTx" names are answered before the core is tested, as in Oprt_MapModeRun.
  if (std::strncmp(name, "ShowTx", 6) == 0) return Oprt_ShowTxState(name, checked);
  if (!p->core) return 0;
  NavViewState* view = View();
  // 3D always turns with the car.
  if (ThreeD() && view->headingUp == 0) view->headingUp = 1;
  const bool disabledImage = button && Image_Usable(button->disabledImage, button->disabledBitmap);
  const PanelSettings* s = p->settings;
  if (Is(name, kKeepStraightGbk, "Keep Straight")) {
    // A name that disagrees with the view is replaced by its partner. With headingUp at 0, "Keep
    // Straight" becomes "Keep North" and is unchecked; the "Keep North" branch does the reverse at
    // 1.
    if (view->headingUp == 0) {
      Rename(name, "Keep North");
      *checked = 0;
    } else {
      *checked = 1;
    }
    return 1;
  }
  if (Is(name, kKeepNorthGbk, "Keep North")) {
    if (view->headingUp == 1) {
      Rename(name, "Keep Straight");
      *checked = 1;
    } else {
      *checked = 0;
    }
    return 1;
  }
  if (Starts(name, "DayN")) {
    *checked = Night() ? 0 : 1;
    // The button is made unavailable only when it has a usable disabled picture. Without one it
    // stays pressable even with an outside source or a night start set.
    const bool off = s && (s->outsideDayNight == 1 || s->nightStart >= 0) && disabledImage;
    *type = off ? -1 : 1;
    return 1;
  }
  // These fixed names are never renamed; each is checked while its own mode is on. They must come
  // before the plain "Day" and "Night" tests, which would match them too.
  if (Starts(name, "Day2") || Starts(name, "Night2")) {
    *checked = (Starts(name, "Day2") ? !Night() : Night()) ? 1 : 0;
    *type = DayNightType();
    return 1;
  }
  // Unlike the pair above, these leave type as the caller gave it, so an outside source does not
  // disable them here.
  if (Starts(name, "Day3") || Starts(name, "Night3")) {
    *checked = (Starts(name, "Day3") ? !Night() : Night()) ? 1 : 0;
    return 1;
  }
  if (Is(name, kDayGbk, "Day")) {
    if (Night()) {
      Rename(name, "Night");
      *checked = 1;
    }
    *type = DayNightType();
    return 1;
  }
  if (Is(name, kNightGbk, "Night")) {
    if (!Night()) {
      Rename(name, "Day");
      *checked = 0;
    }
    *type = DayNightType();
    return 1;
  }
  // The sign of the wait time holds the mode: positive is automatic, negative is manual. At zero
  // neither zoom button is renamed.
  const int32_t wait = Settings()->autoZoomWait;
  if (Is(name, kAutoZoomGbk, "Auto Zoom")) {
    if (wait > 0) {
      Rename(name, "Manual Zoom");
      *checked = 0;
    } else {
      *checked = 1;
    }
    return 1;
  }
  if (Is(name, kManualZoomGbk, "Manual Zoom")) {
    if (wait < 0) {
      Rename(name, "Auto Zoom");
      *checked = 1;
    } else {
      *checked = 0;
    }
    return 1;
  }
  if (Is(name, kMap2DGbk, "2D Map")) {
    // A name that already fits returns 0 with checked untouched; only a rename reports 1.
    if (!ThreeD()) return 0;
    Rename(name, "3D Map");
    *checked = 1;
    return 1;
  }
  if (Is(name, kMap3DGbk, "3D Map")) {
    if (ThreeD()) return 0;
    Rename(name, "2D Map");
    *checked = 0;
    return 1;
  }
  if (Starts(name, "Show_POI_XLT_2_Txt")) {
    *checked = s && s->poiLabels ? 1 : 0;
    return 1;
  }
  if (Starts(name, "LayerType_")) {
    *checked = view->styleNumber / kLayerTypeUnit == std::atoi(name + 10) ? 1 : 0;
    // Whole-number division drops the lower three digits, so 2001 checks the button "LayerType_2".
    return 1;
  }
  if (Starts(name, "Show_3D_Building")) {
    // The value starts at 0, so without a main view or the control entry the button shows
    // buildings as off.
    int32_t value = 0;
    if (view->mainView && p->api->BaseApi_Control)
      p->api->BaseApi_Control(kBuildingsControl, view->mainView, nullptr, &value, 0);
    *checked = value >= 1 ? 1 : 0;
    return 1;
  }
  return 0;
}

// Carries out the press that belongs to the name shown: "Keep Straight" sets headingUp to 0 and
// "Keep North" sets it to 1. The new value is also written to the settings, and the renaming is
// left to Oprt_MapModeState.
int32_t Oprt_MapModeRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  if (Oprt_ShowTxRun(name)) return 1;
  if (!p->core) return 0;
  NavViewState* view = View();
  NavSettings* settings = Settings();
  if (Is(name, kKeepStraightGbk, "Keep Straight")) {
    SetHeadingUp(0);
    Write("MapRotate", 0);
    return 1;
  }
  if (Is(name, kKeepNorthGbk, "Keep North")) {
    SetHeadingUp(1);
    Write("MapRotate", 1);
    return 1;
  }
  if (Is(name, kAutoZoomGbk, "Auto Zoom")) {
    settings->autoZoom = 1;
    // Only the sign is turned, so the length of the wait survives a spell of manual zoom: 5
    // becomes -5 and later 5 again. A wait that already has the right sign is not written.
    if (settings->autoZoomWait < 0) {
      settings->autoZoomWait = -settings->autoZoomWait;
      Write("AutoZoom_Wait_Times", settings->autoZoomWait);
    }
    return 1;
  }
  if (Is(name, kManualZoomGbk, "Manual Zoom")) {
    settings->autoZoom = 0;
    if (settings->autoZoomWait > 0) {
      settings->autoZoomWait = -settings->autoZoomWait;
      Write("AutoZoom_Wait_Times", settings->autoZoomWait);
    }
    return 1;
  }
  if (Is(name, kMap2DGbk, "2D Map")) {
    Oprt_Set3D(1);
    // Heading up is set along with 3D because the two go together; Oprt_MapModeState would
    // otherwise force it on the next refresh.
    view->headingUp = 1;
    Panel_SetRedraw();
    Write("Show3D", 1);
    return 1;
  }
  if (Is(name, kMap3DGbk, "3D Map")) {
    SetHeadingUp(1);
    Oprt_Set3D(0);
    Panel_SetRedraw();
    Write("Show3D", 0);
    return 1;
  }
  // One button steps through three views: north up in 2D, heading up in 2D, heading up in 3D, then
  // back to the first.
  if (Starts(name, "2D_3D_Rotate")) {
    if (view->headingUp == 0) {
      SetHeadingUp(1);
      Write("MapRotate", 1);
      // Coming from north up the next step is always the 2D one, so a 3D view is left here.
      if (ThreeD()) {
        Oprt_Set3D(0);
        Write("Show3D", 0);
      }
    } else if (!ThreeD()) {
      Oprt_Set3D(1);
      Write("Show3D", 1);
    } else {
      // 3D is left before north up is set, because north up with 3D is the pair Oprt_MapModeState
      // corrects.
      Oprt_Set3D(0);
      SetHeadingUp(0);
      Write("Show3D", 0);
      Write("MapRotate", 0);
    }
    Panel_SetRedraw();
    return 1;
  }
  if (Starts(name, "DayN")) {
    // "DayN" is a plain toggle: night gives digit 0 and day gives digit 1.
    const int32_t digit = Night() ? 0 : 1;
    Oprt_SetDayNightDigit(digit);
    Write("DayNight", digit);
    return 1;
  }
  // "Day2" and "Night2" name the mode they switch to, while plain "Day" and "Night" switch away
  // from the one they name. Both must be caught before the plain test that shares their prefix.
  if (Starts(name, "Day2")) {
    Oprt_SetDayNightDigit(0);
    Write("DayNight", 0);
    return 1;
  }
  if (Is(name, kDayGbk, "Day") || Starts(name, "Night2")) {
    Oprt_SetDayNightDigit(1);
    Write("DayNight", 1);
    return 1;
  }
  // The night button, named after the night it shows, switches back to day.
  if (Is(name, kNightGbk, "Night") && !Starts(name, "NightTime")) {
    // Names with "NightTime" share the prefix but carry a setting for Oprt_NightTimeRun, so they
    // must not switch the colours here.
    Oprt_SetDayNightDigit(0);
    Write("DayNight", 0);
    return 1;
  }
  if (Starts(name, "LayerType_")) {
    const long n = std::strtol(name + 10, nullptr, 10);
    // The upper limit keeps the product with 1000 at 1,000,000,000 or less, which fits in int32_t.
    if (n < 0 || n > 1000000) return 1;
    // Only the thousands are replaced, so the day or night digit is kept: 2001 with "LayerType_3"
    // becomes 3001.
    view->styleNumber = static_cast<int32_t>(n) * kLayerTypeUnit + view->styleNumber % kLayerTypeUnit;
    if (p->api->Api_LoadViewStyles && view->mainView)
      p->api->Api_LoadViewStyles(view->mainView, view->styleNumber, view->styleFolder);  // 118
    Panel_SetRedraw();
    Write("LayerType", static_cast<int32_t>(n));
    GoToTarget(button);
    return 1;
  }
  if (Starts(name, "Show_3D_Building")) {
    int32_t old = 0;
    if (view->mainView && p->api->BaseApi_Control) {
      // The present value is read from the view and its opposite sent back, so no copy is kept
      // here that could drift from it.
      p->api->BaseApi_Control(kBuildingsControl, view->mainView, nullptr, &old, 0);
      int32_t value = old < 1 ? 1 : 0;
      p->api->BaseApi_Control(kBuildingsControl, view->mainView, &value, nullptr, 0);
      Panel_SetRedraw();
      // The command text itself is the settings key.
      Write(name, value);
    }
    return 1;
  }
  if (Starts(name, "Show_POI_XLT_2_Txt")) {
    PanelSettings* s = p->settings;
    if (!s) return 1;
    s->poiLabels = s->poiLabels ? 0 : 1;
    Panel_ViewCommand(kPoiLabelCommand, s->poiLabels, 0, 0);
    Panel_SetRedraw();
    Write("Show_POI_XLT_2_Txt", s->poiLabels);
    return 1;
  }
  return ZoomRun(name, button);
}

// Sets the start of the night or the outside source. "NightTimeStart_18.5" stores 18.5 and writes
// "NightTimeStart,18.5,,,"; a value beginning with N stores -1, which means no start time.
int32_t Oprt_NightTimeRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->settings || !name) return 0;
  PanelSettings* s = p->settings;
  char line[64];
  if (Starts(name, "NightTimeStart_")) {
    const char* value = name + 15;
    s->nightStart = value[0] == 'N' ? -1.0f : static_cast<float>(std::atof(value));
  } else if (Starts(name, "NightTime_")) {
    // Only "0_0" clears the times. Another value leaves them alone, yet the start line is still
    // written and the target page opened.
    if (std::strcmp(name + 10, "0_0") == 0) s->nightStart = s->nightEnd = -1.0f;
  } else if (Starts(name, "OutSide_DayNight_")) {
    s->outsideDayNight = std::atoi(name + 17);
    Write("OutSide_DayNight", s->outsideDayNight);
    GoToTarget(button);
    return 1;
  } else {
    return 0;
  }
  if (Skin_Format(line, sizeof line, "%s,%.1f,,,", "NightTimeStart", static_cast<double>(s->nightStart)))
    Oprt_WriteCfgKey("NightTimeStart", line);
  GoToTarget(button);
  return 1;
}

int32_t Oprt_NightState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->settings || !name) return 0;
  const PanelSettings* s = p->settings;
  if (Starts(name, "NightTimeStart_")) {
    // The exact comparison works because "no start" is stored as this very constant, not
    // calculated.
    const bool none = s->nightStart == -1.0f;
    *checked = (name[15] == 'N' ? none : !none) ? 1 : 0;
    return 1;
  }
  if (Starts(name, "OutSide_DayNight_")) {
    *checked = std::atoi(name + 17) == s->outsideDayNight ? 1 : 0;
    return 1;
  }
  return 0;
}
