/*
 * Applies settings text to the running panel, one line at a time. Oprt_ReadCfg loads a file into
 * memory and Oprt_ReadCfgText cuts it into lines, takes the key and offers it to the group readers
 * in kReaders until one claims it. The readers share one Reader, whose cursor moves on with each
 * field taken, so values must be read in the order they stand in the line. They write to the
 * shared record, the panel's records or the core's, or call the engine. Oprt_SetEngineDefaults has
 * to run before any text is read, because it overwrites fields the lines also set.
 */
#include "panel/view/settings_read.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/config_writer.h"
#include "common/rect_fields.h"
#include "kit/text_table.h"
#include "panel/base/command_split.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/panel_main.h"
#include "panel/base/panel_scale.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/view/car_point.h"
#include "panel/view/map_mode.h"
#include "panel/view/show_tx.h"

namespace {

constexpr char kDefaultAnnouncer[] = "Announcer_Default";
constexpr float kZoneUnset = -10000.0f;
constexpr float kCityZoomInLimit = 20.0f;
constexpr int32_t kSimSpeedStep = 4;
constexpr int32_t kAutoZoomWait = 18;
constexpr int32_t kMapMessageHeight = 16;
constexpr COLORREF kMapMessageBorder = 0x00808080;
// A COLORREF keeps red in its lowest byte, so this is red 128, green 128 and blue 192.
constexpr COLORREF kMapMessageBack = 0x00C08080;
constexpr COLORREF kMapMessageText = 0x00FFFFFF;
constexpr int32_t kMapMessageTrans = 128;
constexpr int32_t kControlBuildings = 3;
constexpr int32_t kControlTransIcon = 9;
constexpr int32_t kControlAngle3D = 16;
constexpr int32_t kControlBeforeJunction = 22;
constexpr int32_t kControlMoniType = 86;
constexpr int32_t kPoiLabelCommand = 40;

// Starting rows of the auto-zoom table. They are copied as one block into PanelSettings::autoZoom,
// so both arrays must keep the same shape; AutoZoom_CalPara_ lines later replace single rows.
const float kAutoZoomTable[kAutoZoomRows][kAutoZoomColumns] = {
    {20.0f, 0.0f, 1.0f, 1.2f, 30.0f},   {30.0f, 0.0f, 1.2f, 1.6f, 30.0f},
    {40.0f, 0.0f, 1.8f, 2.2f, 30.0f},   {50.0f, 0.0f, 2.2f, 2.6f, 30.0f},
    {81.0f, 0.0f, 2.8f, 3.2f, 40.0f},   {111.0f, 0.0f, 3.2f, 3.6f, 50.0f},
    {161.0f, 0.0f, 3.8f, 4.2f, 50.0f},  {1.0e38f, 0.0f, 4.2f, 4.8f, 60.0f},
};

// State of one pass over a text. The record pointers stay fixed for the pass, while the cursor is
// set to the start of each new line.
struct Reader {
  PanelState* p;
  OprtShared* s;
  SharedBlocks* core;  // may be null
  char* cursor;
  char* Field() { return kit::Tok_NextField(&cursor); }
  // The next field as an integer; false when absent.
  bool Int(int32_t* out) {
    // An absent field leaves *out untouched. Many readers rely on this and pass the live setting
    // itself, so a key without a value keeps the earlier one.
    char* f = Field();
    if (!f) return false;
    *out = kit::Tok_Int(f);
    return true;
  }
  bool Float(float* out) {
    char* f = Field();
    if (!f) return false;
    *out = std::strtof(f, nullptr);
    return true;
  }
};

// Answers 0 when the engine offers no control function. The value travels as a bare pointer, so
// each caller must pass the type its code takes: codes 16 and 22 are given a float here, 3, 9 and
// 86 an integer.
int32_t Control(int32_t code, void* object, void* value, void* old, intptr_t extra) {
  PanelState* p = Panel();
  return p->api->BaseApi_Control ? p->api->BaseApi_Control(code, object, value, old, extra) : 0;
}

// Index after a prefix, -1 when the rest is not a number.
int32_t Suffix(const char* key, size_t at) {
  // The position must be the length of a prefix already matched, so it never lies past the
  // terminator. Asking for a digit first turns away an empty rest and a minus sign:
  // "Start_Page_12" at 11 gives 12, "Start_Page_" gives -1.
  const char* s = key + at;
  if (*s < '0' || *s > '9') return -1;
  return kit::Tok_Int(s);
}

bool Pages(const char* key, Reader& r) {
  int32_t* pages = nullptr;
  int32_t* buttons = nullptr;
  int32_t k = -1, count = 0;
  if (Command_Starts(key, "Start_Page_")) {
    // 11 is the length of the prefix, as 10 is for the next one; both must follow any change of
    // the key text.
    k = Suffix(key, 11);
    pages = r.s->startPages;
    buttons = r.s->startButtons;
    count = kOprtStartSlots;
  } else if (Command_Starts(key, "Vari_Page_")) {
    k = Suffix(key, 10);
    pages = r.s->variablePages;
    buttons = r.s->variableButtons;
    count = kOprtVariableSlots;
  } else {
    return false;
  }
  // A slot out of range is still claimed: true means the key belongs to this group, not that
  // something was stored.
  if (k < 0 || k >= count) return true;
  char* page = r.Field();
  // Page and button are stored independently. "Start_Page_3,120,45," puts 120 and 45 into slot 3
  // when that slot exists, and an empty page field keeps the old page while the button is still
  // read.
  if (page && page[0]) pages[k] = kit::Tok_Int(page);
  char* button = page ? r.Field() : nullptr;
  if (button && button[0]) buttons[k] = kit::Tok_Int(button);
  return true;
}

bool Zoom(const char* key, Reader& r) {
  int32_t v = 0;
  float f = 0;
  if (std::strcmp(key, "AutoZoom_Wait_Times") == 0) {
    if (r.core && r.Int(&v)) {
      r.core->settings->autoZoomWait = v;
      // A wait below 1 also switches auto-zoom off. A positive wait doesn't switch it on again.
      if (v < 1) std::atomic_ref<int32_t>(r.core->settings->autoZoom).store(0);
    }
    return true;
  }
  if (Command_Starts(key, "Limit_City_ZoomIn")) {
    if (r.core && r.Float(&f)) r.core->catalog->scaleLimit = f;
    return true;
  }
  // The key is claimed and its value ignored.
  if (Command_Starts(key, "Limit_City_ZoomOut")) return true;
  if (Command_Starts(key, "AutoZoom_CalPara_")) {
    const int32_t row = Suffix(key, 17);
    if (row < 0 || row >= kAutoZoomRows || !r.p->settings) return true;
    // The row is gathered here first, so a line with too few values leaves the old row whole. The
    // core's speedTable points at the same rows, so a finished row needs no further step to reach
    // it.
    float values[kAutoZoomColumns];
    for (float& x : values)
      if (!r.Float(&x)) return true;
    std::memcpy(r.p->settings->autoZoom[row], values, sizeof values);
    return true;
  }
  return false;
}

// The key names one of four view forms and then a pair within it. "Map_IXY_CarDir_2D_ZWL" is form
// 2, so its index is 4 + kOprtCarPairJunction. Unknown forms and endings are claimed without any
// change.
bool CarPoint(const char* key, Reader& r) {
  if (!Command_Starts(key, "Map_IXY_")) return false;
  static const char* const kForms[4] = {"North_2D_", "North_3D_", "CarDir_2D_", "CarDir_3D_"};
  const char* rest = key + 8;
  for (int32_t form = 0; form < 4; ++form) {
    if (!Command_Starts(rest, kForms[form])) continue;
    const char* pair = rest + std::strlen(kForms[form]);
    int32_t index = -1;
    if (std::strcmp(pair, "N") == 0) index = form * 2 + kOprtCarPairNormal;
    if (std::strcmp(pair, "ZWL") == 0) index = form * 2 + kOprtCarPairJunction;
    if (index < 0) return true;
    char* x = r.Field();
    if (x && x[0]) r.s->carPointTable[index].x = TField_Coord(kit::Tok_Int(x));
    char* y = x ? r.Field() : nullptr;
    if (y && y[0]) r.s->carPointTable[index].y = TField_Coord(kit::Tok_Int(y));
    return true;
  }
  return true;
}

bool Clock(const char* key, Reader& r) {
  PanelSettings* settings = r.p->settings;
  int32_t v = 0;
  if (std::strcmp(key, "T_diff") == 0) {
    float zone = 0;
    // A zone of a day or more either way is no zone: the clocks keep UTC.
    if (r.Float(&zone)) r.s->timeZoneHours = std::fabs(zone) < 24.0f ? zone : -10000.0f;
  } else if (std::strcmp(key, "hour12") == 0) {
    // Brought to 0 or 1, whatever number stands in the file.
    if (r.Int(&v)) r.s->hour12 = v >= 1 ? 1 : 0;
  } else if (std::strcmp(key, "NightTimeStart") == 0) {
    r.Float(&settings->nightStart);
  } else if (std::strcmp(key, "NightTimeEnd") == 0) {
    r.Float(&settings->nightEnd);
  } else if (std::strcmp(key, "OutSide_DayNight") == 0) {
    r.Int(&settings->outsideDayNight);
  } else if (std::strcmp(key, "Dst_Time_Type") == 0) {
    // Read by the route summary: 0 speaks the travel time, any other value the arrival clock.
    // Oprt_SpeakArrival puts it back to 0 while no zone is set.
    r.Int(&settings->arrivalForm);
  } else if (std::strcmp(key, "ISPlay_Dst_Time") == 0) {
    r.Int(&settings->speakArrival);
  } else {
    return false;
  }
  return true;
}

bool Sound(const char* key, Reader& r) {
  int32_t v = 0;
  if (std::strcmp(key, "OprtBtnSnd") == 0) {
    r.Int(&r.s->buttonSound);
  } else if (std::strcmp(key, "SndVolume") == 0) {
    int32_t left = 0, right = 0;
    // Both sides must be present, since the engine takes them in one call; a lone left value
    // changes nothing.
    if (r.Int(&left) && r.Int(&right) && r.p->api->Api_SetVolume && r.core)
      r.p->api->Api_SetVolume(r.p->base->nav, &left, &right);
  } else if (std::strcmp(key, "CloseSnd") == 0 || std::strcmp(key, "Mute") == 0) {
    // Two keys drive the same flag, so the later line in the text decides.
    if (r.Int(&v) && r.core) r.core->settings->soundOff = v >= 1 ? 1 : 0;
  } else if (std::strcmp(key, "Announcer") == 0) {
    char* name = r.Field();
    if (!name || !r.core) return true;
    // The path is built in a copy of the same size and moved over only when it fits, so a name
    // that is too long leaves the current voice folder intact. The default announcer stands for
    // the skin folder itself; any other name must pass Skin_SafeName before it becomes part of a
    // path.
    char folder[sizeof r.core->settings->voiceFolder];
    const bool plain = std::strcmp(name, kDefaultAnnouncer) == 0;
    if (!plain && !Skin_SafeName(name, sizeof folder)) return true;
    const bool fits =
        plain ? Skin_Format(folder, sizeof folder, "%s%s", Panel_InstallFolder(), Panel_SkinFolder())
              : Skin_Format(folder, sizeof folder, "%s%s%s\\", Panel_InstallFolder(),
                            Panel_SkinFolder(), name);
    if (fits) std::memcpy(r.core->settings->voiceFolder, folder, sizeof folder);
  } else if (std::strcmp(key, "Brightness") == 0) {
    r.Int(&r.p->settings->brightness);
  } else if (std::strcmp(key, "Snd_Gps_A_V") == 0) {
    r.Int(&r.s->gpsFixSound);
  } else if (std::strcmp(key, "BeforeZW_SndTime") == 0) {
    float f = 0;
    if (r.Float(&f)) Control(kControlBeforeJunction, nullptr, &f, nullptr, 0);
  } else {
    return false;
  }
  return true;
}

bool View(const char* key, Reader& r) {
  int32_t v = 0;
  // May be null. The three keys that control the view are then claimed without effect, and their
  // values are not kept for later.
  MapView* view = Panel_MainView();
  if (std::strcmp(key, "MapRotate") == 0) {
    if (r.Int(&v) && r.p->api->Nav_SetHeadingUp && r.core)
      r.p->api->Nav_SetHeadingUp(r.p->base->nav, v != 0 ? 1 : 0);
  } else if (std::strcmp(key, "Show3D") == 0) {
    if (r.Int(&v)) Oprt_Set3D(v != 0 ? 1 : 0);
  } else if (std::strcmp(key, "DayNight") == 0) {
    if (r.Int(&v)) Oprt_SetDayNightDigit(v);
  } else if (std::strcmp(key, "Show_3D_Building") == 0) {
    if (r.Int(&v) && view) Control(kControlBuildings, view, &v, nullptr, 0);
  } else if (std::strcmp(key, "Trans_Icon") == 0) {
    if (r.Int(&v) && view) Control(kControlTransIcon, view, &v, nullptr, 0);
  } else if (std::strcmp(key, "kScaleAngleY_3D") == 0) {
    float f = 0;
    if (r.Float(&f) && view) Control(kControlAngle3D, view, &f, nullptr, 0);
  } else {
    return false;
  }
  return true;
}

bool Waypath(const char* key, Reader& r) {
  if (std::strcmp(key, "Waypath_TypeStr") == 0) {
    r.Int(&r.s->waypathType);
  } else if (std::strcmp(key, "Waypath_Fog_H") == 0) {
    r.Int(&r.s->waypathFogHeight);
  } else {
    return false;
  }
  return true;
}

bool MapKeys(const char* key, Reader& r) {
  int32_t v = 0;
  PanelSettings* settings = r.p->settings;
  if (std::strcmp(key, "Show_POI_XLT_2_Txt") == 0) {
    if (r.Int(&v)) {
      settings->poiLabels = v;
      // Storing the value isn't enough: the view is told by command as well, and the redraw makes
      // the change show.
      Panel_ViewCommand(kPoiLabelCommand, v, 0, 0);
      Panel_SetRedraw();
    }
  } else if (Command_Starts(key, "ShowTx") && key[6] >= '0' && key[6] <= '9' && key[7] == '_') {
    // One value serves the whole list: "ShowTx3_01_05,1,,," sets layers 301 and 305 to 1. The
    // callback is a plain function pointer and can't capture, so the value goes through the user
    // pointer.
    if (r.Int(&v))
      Oprt_ShowTxLayers(
          key, [](int32_t layer, void* user) { Oprt_SetLayerVisibility(layer, *static_cast<int32_t*>(user)); },
          &v);
  } else if (std::strcmp(key, "RoavelCarType") == 0) {
    if (r.Int(&settings->carType)) Panel_SetRedraw();
  } else if (std::strcmp(key, "RouteLineType") == 0) {
    if (r.Int(&r.s->routeLineType)) Panel_SetRedraw();
  } else if (std::strcmp(key, "LayerType") == 0) {
    if (r.Int(&v) && r.core) {
      NavViewState* view = r.core->view;
      // The thousands hold the layer type and the lower three digits are kept: style 2005 with
      // LayerType 3 becomes 5 + 3000 = 3005. The styles are then loaded at once if there is a main
      // view.
      view->styleNumber = view->styleNumber % 1000 + v * 1000;
      if (r.p->api->Api_LoadViewStyles && view->mainView)
        r.p->api->Api_LoadViewStyles(view->mainView, view->styleNumber, view->styleFolder);
    }
  } else if (std::strcmp(key, "ZW_WarnType") == 0) {
    if (r.Int(&v) && r.core) r.core->route->maneuverSwitch = v;
  } else if (std::strcmp(key, "IsDrawElastic") == 0) {
    // the elastic line from the car to the route when the car left it
    if (r.Int(&v) && r.core) r.core->route->guideLineSwitch = v;
  } else if (std::strcmp(key, "Elastic_Para") == 0) {
    if (r.core) {
      RouteRecord* route = r.core->route;
      // Width, alpha and colour must be read in this order, as the colour is parsed from wherever
      // the two integers left the cursor.
      if (r.Int(&v)) route->guideLineWidth = v;
      if (r.Int(&v)) route->guideLineAlpha = v;
      route->guideLineColour = kit::Tok_ParseRgb(&r.cursor);
    }
  } else if (std::strcmp(key, "Show_Zoom_ZW") == 0) {
    r.Int(&r.s->showZoomZw);
  } else if (std::strcmp(key, "Use_ClassZoom") == 0) {
    if (r.Int(&v) && r.p->scale) r.p->scale->classZoom = v;
  } else if (std::strcmp(key, "Use_MoveToCenter_Zoom") == 0) {
    if (r.Int(&v) && r.p->scale) r.p->scale->glide = v;
  } else {
    return false;
  }
  return true;
}

bool Tts(const char* key, Reader& r) {
  if (std::strcmp(key, "With_TTS") == 0) {
    r.Int(&r.s->withTts);
  } else if (std::strcmp(key, "TTS_LANGUAGE_ID") == 0) {
    // The role is read only after a language was found, so a line with the language alone keeps
    // the old role.
    if (r.Int(&r.s->ttsLanguage)) r.Int(&r.s->ttsRole);
  } else {
    return false;
  }
  return true;
}

bool Warnings(const char* key, Reader& r) {
  struct Word {
    const char* key;
    int32_t* field;
  };
  // Built on each call because the field addresses depend on the reader's shared record. A further
  // integer key of this kind needs just one more row.
  const Word words[] = {{"OnOverSpeed", &r.s->onOverSpeed},
                        {"OnCameraSpeed", &r.s->onCameraSpeed},
                        {"OnCameraPeccancy", &r.s->onCameraPeccancy},
                        {"UserDefWarnSD", &r.s->userDefWarnSpeed},
                        {"UserDefHighWayWarnSD", &r.s->highWayWarnSpeed},
                        {"UserDefFastWayWarnSD", &r.s->fastWayWarnSpeed},
                        {"UserDefOtherWayWarnSD", &r.s->otherWayWarnSpeed}};
  for (const Word& w : words) {
    if (std::strcmp(key, w.key) != 0) continue;
    r.Int(w.field);
    return true;
  }
  return false;
}

bool MapMessage(const char* key, Reader& r) {
  // Slots 0 to 4 are text height, border, background, text colour and transparency, in the order
  // Oprt_SetEngineDefaults fills them. Without a core the values go into scratch and are dropped,
  // while the key is still claimed.
  int32_t* style = r.core ? r.core->display->messageStyle : nullptr;
  int32_t scratch[5];
  if (!style) style = scratch;
  if (std::strcmp(key, "PT_MAP_MSG_TXT_H") == 0) {
    r.Int(&style[0]);
  } else if (std::strcmp(key, "PT_MAP_MSG_BD_RGB") == 0) {
    style[1] = kit::Tok_ParseRgb(&r.cursor);
  } else if (std::strcmp(key, "PT_MAP_MSG_BK_RGB") == 0) {
    style[2] = kit::Tok_ParseRgb(&r.cursor);
  } else if (std::strcmp(key, "PT_MAP_MSG_TXT_RGB") == 0) {
    style[3] = kit::Tok_ParseRgb(&r.cursor);
  } else if (std::strcmp(key, "PT_MAP_MSG_TRANS") == 0) {
    r.Int(&style[4]);
  } else {
    return false;
  }
  return true;
}

bool Rest(const char* key, Reader& r) {
  int32_t v = 0;
  if (std::strcmp(key, "Page_NoReloadRoute") == 0) {
    r.Int(&r.s->noReloadRoutePage);
  } else if (std::strcmp(key, "RemoteCtlSelColor") == 0) {
    if (r.p->pages) r.p->pages->area.focusFrameColour = static_cast<COLORREF>(kit::Tok_ParseRgb(&r.cursor));
  } else if (std::strcmp(key, "Visible_GPS_Sates") == 0) {
    if (r.Int(&v) && r.p->main) r.p->main->showSatellites = v;
  } else if (std::strcmp(key, "Show_StatBar_NoRouteLine") == 0) {
    r.Int(&r.s->statBarRule);
  } else if (std::strcmp(key, "Metrology_System") == 0) {
    if (r.Int(&v) && r.core) r.core->view->unitMode = v;
  } else if (std::strcmp(key, "DbClick_MapCursor_Page") == 0) {
    if (r.Int(&v) && r.p->cursor) r.p->cursor->dbClickPage = v;
  } else if (std::strcmp(key, "DSTNAME") == 0) {
    char* name = r.Field();
    if (name && name[0] && r.p->pages) {
      // The name goes into route point 1 of the page area, cut to the size of its field. An empty
      // name keeps the old one.
      RoutePointRecord& d = r.p->pages->area.tail.routePoints[1];
      Text_Copy(d.name, sizeof d.name, name);
    }
  } else if (std::strcmp(key, "MoniType") == 0) {
    if (r.Int(&v) && r.core) Control(kControlMoniType, r.p->base->nav, &v, nullptr, 0);
  } else {
    return false;
  }
  return true;
}

// Tried from left to right, and the first to return true ends the search. Some groups claim by
// prefix, so a new key beginning with "Map_IXY_", for example, must be handled in CarPoint; a
// reader further down would never see it.
bool (*const kReaders[])(const char*, Reader&) = {Pages, Zoom,   CarPoint,   Clock,      Sound, View,
                                                   Waypath, MapKeys, Tts, Warnings, MapMessage, Rest};

}  // namespace

void Oprt_SetEngineDefaults() {
  PanelState* p = Panel();
  if (!p) return;
  OprtShared* s = p->shared;
  s->autoZoomCounter = 0;
  s->timeZoneHours = kZoneUnset;
  s->junctionViewState = 0;
  if (p->settings) std::memcpy(p->settings->autoZoom, kAutoZoomTable, sizeof kAutoZoomTable);
  // The shared record and the panel's own table are set even without a core; what follows needs
  // one.
  if (!p->core) return;
  NavSettings* n = p->core->settings;
  n->soundOff = 0;
  std::atomic_ref<int32_t>(n->followFlag).store(1);
  std::atomic_ref<int32_t>(n->simulation).store(0);
  n->simSpeedStep = kSimSpeedStep;
  n->autoZoomWait = kAutoZoomWait;
  n->speedTableCount = kAutoZoomRows;
  // The core gets a pointer to the panel's table, not a copy, so the settings must live as long as
  // the core uses it. The cast requires SimSpeedRow to have the layout of one row of floats.
  if (p->settings) n->speedTable = reinterpret_cast<SimSpeedRow*>(p->settings->autoZoom);
  p->core->catalog->scaleLimit = kCityZoomInLimit;
  Oprt_SetCarPointDefaults();
  int32_t* style = p->core->display->messageStyle;
  style[0] = kMapMessageHeight;
  style[1] = static_cast<int32_t>(kMapMessageBorder);
  style[2] = static_cast<int32_t>(kMapMessageBack);
  style[3] = static_cast<int32_t>(kMapMessageText);
  style[4] = kMapMessageTrans;
}

void Oprt_ReadCfgText(char* text) {
  PanelState* p = Panel();
  if (!p || !text) return;
  Reader reader{p, p->shared, p->core, nullptr};
  char* rest = text;
  while (rest && *rest) {
    char* line = rest;
    // The start of the next line is taken before this one is cut into fields. As readers overwrite
    // what they find, the later of two equal keys usually wins.
    rest = kit::Tok_NextLine(line);
    reader.cursor = line;
    char* key = reader.Field();
    if (!key || !key[0]) continue;
    for (auto read : kReaders)
      if (read(key, reader)) break;
  }
}

void Oprt_ReadCfg(const char* path) {
  // The buffer is gone when this function returns, so a reader that keeps a string must copy it,
  // as the announcer and destination name readers do.
  std::vector<char> text(kCfgFileBytes);
  if (Skin_ReadText(path, text.data(), kCfgFileBytes) < 0) return;
  Oprt_ReadCfgText(text.data());
}
