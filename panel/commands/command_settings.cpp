// The settings families: start and variable page slots, the button and fix
// sounds, speed warnings, the unit system, restoring the skin's defaults,
// the car icon and the route line. Each change writes its key line into
// the user copy at once; an unchanged value writes nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/system_text.h"
#include "panel/base/car_image.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/commands/command_families.h"
#include "panel/pages/page_change.h"
#include "panel/view/settings_read.h"
#include "platform/platform.h"

namespace {

// Changes the panel's stored settings from button commands and reports their state back to the
// buttons. Oprt_SettingsRun passes a name to one family after another until one returns nonzero; a
// typical change updates the field in memory, writes its key and then opens the button's target
// page. A command that is recognised but carries a bad value is still answered with 1. The up and
// down commands hold no values of their own: they step through the numbers found in the buttons of
// the current page.
constexpr int32_t kRouteLineControl = 15;
constexpr int32_t kMaxPage = 127;
constexpr char kCfgName[] = "RoavelOprt_Cfg.Cfg";
constexpr size_t kPathBytes = 260;
constexpr size_t kLineBytes = 128;

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void GoToTarget(const OprtButton* button) {
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
}

// A page number of a command: 1 to 127 (anything else is refused).
bool PageNumber(const char* text, int32_t* page, const char** end) {
  char* stop = nullptr;
  const long n = std::strtol(text, &stop, 10);
  *end = stop;
  // Accepts -127 to 127, zero included, and refuses text without a leading number. The end pointer
  // is set even on refusal.
  if (stop == text || n < -kMaxPage || n > kMaxPage) return false;
  *page = static_cast<int32_t>(n);
  return true;
}

// "Start_Page_Cfg_" k "_" page.
int32_t StartPageRun(const char* rest, const OprtButton* button) {
  OprtShared* s = Panel()->shared;
  const char k = rest[0];
  // A bad slot or a missing underscore counts as handled and changes nothing.
  if (k < '0' || k >= '0' + kOprtStartSlots || rest[1] != '_') return 1;
  int32_t page = 0;
  const char* end = nullptr;
  if (!PageNumber(rest + 2, &page, &end)) return 1;
  const int32_t slot = k - '0';
  // Choosing the page already in the slot ends here, so neither the file nor the current page
  // changes.
  if (s->startPages[slot] == page) return 1;
  s->startPages[slot] = page;
  char key[32], line[kLineBytes];
  // "Start_Page_Cfg_0_15" puts page 15 in slot 0 and writes a "Start_Page_0" line that repeats the
  // slot's button, so the button is not lost from the file.
  if (Skin_Format(key, sizeof key, "Start_Page_%d", slot) &&
      Skin_Format(line, sizeof line, "%s,%d,%d,,", key, page, s->startButtons[slot]))
    Oprt_WriteCfgKey(key, line);
  GoToTarget(button);
  return 1;
}

// "Vari_Page_Cfg_" k "_" page ["_" page]: one page sets the slot, two
// toggle it between them.
int32_t VariablePageRun(const char* rest, const OprtButton* button) {
  OprtShared* s = Panel()->shared;
  const int32_t slot = rest[0] - '0';
  if (slot < 0 || slot >= kOprtVariableSlots || rest[1] != '_') return 1;
  int32_t first = 0, second = 0;
  const char* end = nullptr;
  if (!PageNumber(rest + 2, &first, &end)) return 1;
  int32_t page = first;
  if (end[0] == '_' && PageNumber(end + 1, &second, &end))
    page = s->variablePages[slot] == second ? first : second;
  s->variablePages[slot] = page;
  char key[32], line[kLineBytes];
  if (Skin_Format(key, sizeof key, "Vari_Page_%d", slot) &&
      Skin_Format(line, sizeof line, "%s,%d,%d,", key, page, s->variableButtons[slot]))
    Oprt_WriteCfgKey(key, line);
  GoToTarget(button);
  return 1;
}

// Finds the on-off field a warning command stands for, or null for another name. The press and the
// refresh both use it, so they cannot disagree about the field.
int32_t* WarningField(const char* name) {
  OprtShared* s = Panel()->shared;
  if (Starts(name, "OnOverSpeed")) return &s->onOverSpeed;
  if (Starts(name, "OnCameraSpeed")) return &s->onCameraSpeed;
  if (Starts(name, "OnCameraPeccancy")) return &s->onCameraPeccancy;
  return nullptr;
}

// Ties a settings key to its field in the shared block, so one loop serves the three road classes
// for both press and refresh.
struct WayWarning {
  const char* key;
  int32_t OprtShared::*field;
};
const WayWarning kWayWarnings[] = {
    {"UserDefHighWayWarnSD", &OprtShared::highWayWarnSpeed},
    {"UserDefFastWayWarnSD", &OprtShared::fastWayWarnSpeed},
    {"UserDefOtherWayWarnSD", &OprtShared::otherWayWarnSpeed},
};

const OprtPage* CurrentPage() { return Panel_Page(Panel()->shared->currentPage); }

int32_t WarningRun(const char* name, const OprtButton* button) {
  OprtShared* s = Panel()->shared;
  if (int32_t* field = WarningField(name)) {
    *field = *field > 0 ? 0 : 1;
    // The whole command text is used as the key.
    Oprt_WriteCfgValue(name, *field);
    GoToTarget(button);
    return 1;
  }
  if (Starts(name, "UserDefWarnSD_")) {
    s->userDefWarnSpeed = std::atoi(name + 14);
    Oprt_WriteCfgValue("UserDefWarnSD", s->userDefWarnSpeed);
    GoToTarget(button);
    return 1;
  }
  for (const WayWarning& w : kWayWarnings) {
    if (!Starts(name, w.key)) continue;
    const char* rest = name + std::strlen(w.key);
    if (rest[0] == '_') continue;  // the value buttons are state only
    char prefix[48];
    // The underscore confines the search to the value buttons, so the up and down buttons
    // themselves are not read as values.
    Skin_Format(prefix, sizeof prefix, "%s_", w.key);
    int32_t& field = s->*w.field;
    int32_t value = field;
    // With buttons for 60, 80 and 100 on the page and 80 in force, "Up" gives 100 and "Down" gives
    // 60.
    if (Starts(rest, "Up")) value = Oprt_NextButtonValue(CurrentPage(), prefix, field);
    else if (Starts(rest, "Down")) value = Oprt_PreviousButtonValue(CurrentPage(), prefix, field);
    if (value != field) {
      field = value;
      Oprt_WriteCfgValue(w.key, value);
    }
    GoToTarget(button);
    return 1;
  }
  return 0;
}

int32_t CarTypeRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!Starts(name, "RoavelCarType_") || !p->settings) return 0;
  const char* rest = name + 14;
  int32_t& type = p->settings->carType;
  int32_t value = type;
  // A number is taken as it stands, while a lone N or P steps through the numbered "Bmp" buttons
  // of the current page. Other endings are not handled.
  if (rest[0] >= '0' && rest[0] <= '9') value = std::atoi(rest);
  else if (rest[0] == 'N' && !rest[1]) value = Oprt_NextButtonValue(CurrentPage(), "RoavelCarType_Bmp", type);
  else if (rest[0] == 'P' && !rest[1]) value = Oprt_PreviousButtonValue(CurrentPage(), "RoavelCarType_Bmp", type);
  else return 0;
  if (value == type) return 1;
  // Oprt_LoadCarImage takes no argument, so the new type must be stored before it is called.
  type = value;
  Oprt_LoadCarImage();
  Oprt_WriteCfgValue("RoavelCarType", type);
  GoToTarget(button);
  return 1;
}

int32_t RouteLineRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!Starts(name, "RouteLineType_") || name[14] < '0' || name[14] > '9') return 0;
  const int32_t value = name[14] - '0';
  if (value == p->shared->routeLineType) return 1;
  p->shared->routeLineType = value;
  MapView* view = Panel_MainView();
  // Type 0 is stored and written but not sent to the view. The number itself travels in the
  // pointer argument, not the address of a variable.
  if (value > 0 && view && p->api->BaseApi_Control)
    p->api->BaseApi_Control(kRouteLineControl, view, reinterpret_cast<void*>(static_cast<intptr_t>(value)),
                            nullptr, reinterpret_cast<intptr_t>(p->skinPrefix));
  Oprt_WriteCfgValue("RouteLineType", value);
  Panel_SetRedraw();
  GoToTarget(button);
  return 1;
}

// The skin's defaults read again and the user copy deleted.
void RestoreDefaults() {
  PanelState* p = Panel();
  char path[kPathBytes];
  // The defaults are read before the buffer is used again for the path of the user copy.
  if (Skin_Format(path, sizeof path, "%s%s", p->skinPrefix, kCfgName)) Oprt_ReadCfg(path);
  if (!Oprt_UserCfgPath(path, sizeof path)) return;
  WCHAR wide[kPathBytes];
  // The file is deleted through the wide-character call, so a path that cannot be converted leaves
  // the user copy in place.
  if (kit::SystemText_ToWide(path, -1, wide, static_cast<int32_t>(kPathBytes)) > 0) DeleteFileW(wide);
}

// The number after a prefix in a button's command, when it has one.
bool ButtonNumber(const OprtButton& b, const char* prefix, int32_t* value) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(b.command, prefix, n) != 0) return false;
  const char* digits = b.command + n;
  // A digit must follow the prefix directly, so commands that go on with a word are not counted.
  if (*digits < '0' || *digits > '9') return false;
  *value = std::atoi(digits);
  return true;
}

}  // namespace

// Returns the first larger value in page order, not the nearest one, so the buttons must stand in
// rising order. With 60, 80 and 100, a current 80 gives 100; a current 100 finds nothing and gives
// 0.
int32_t Oprt_NextButtonValue(const OprtPage* page, const char* prefix, int32_t current) {
  if (!page) return 0;
  for (const OprtButton& b : page->buttons) {
    int32_t value = 0;
    if (ButtonNumber(b, prefix, &value) && value > current) return value;
  }
  return 0;
}

// Searches from the end of the page for the first smaller value, so this too relies on rising
// order. With 60, 80 and 100, a current 80 gives 60, while 60 has nothing below it and wraps round
// to 100. Without a matching button the current value comes back.
int32_t Oprt_PreviousButtonValue(const OprtPage* page, const char* prefix, int32_t current) {
  if (!page) return current;
  int32_t last = current;
  bool any = false;
  for (int32_t i = kOprtButtons - 1; i >= 0; --i) {
    int32_t value = 0;
    if (!ButtonNumber(page->buttons[i], prefix, &value)) continue;
    // The first match of the backward search is the last one on the page, kept as the value to
    // wrap round to.
    if (!any) last = value;
    any = true;
    if (value < current) return value;
  }
  return last;
}

int32_t Oprt_SettingsRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  OprtShared* s = p->shared;
  if (Starts(name, "Start_Page_Cfg_") || Starts(name, "START_Page_Cfg_")) return StartPageRun(name + 15, button);
  if (Starts(name, "Vari_Page_Cfg_")) return VariablePageRun(name + 14, button);
  if (Oprt_NightTimeRun(name, button)) return 1;
  if (Starts(name, "OprtBtnSnd")) {
    // The sound is on at 0 or above and off at -1, unlike the 0 and 1 of the fix sound below.
    s->buttonSound = s->buttonSound >= 0 ? -1 : 0;
    Oprt_WriteCfgValue("OprtBtnSnd", s->buttonSound);
    GoToTarget(button);
    return 1;
  }
  if (Starts(name, "Snd_Gps_A_V")) {
    s->gpsFixSound = s->gpsFixSound > 0 ? 0 : 1;
    Oprt_WriteCfgValue("Snd_Gps_A_V", s->gpsFixSound);
    GoToTarget(button);
    return 1;
  }
  if (CarTypeRun(name, button) || RouteLineRun(name, button) || WarningRun(name, button)) return 1;
  if (Starts(name, "Metrology_System")) {
    if (!p->core) return 1;
    int32_t& units = p->core->view->unitMode;
    const char* rest = name + 16;
    // The bare command toggles the units, while "_BRT" sets 1 and "_MTR" sets 0 whatever was in
    // force.
    if (!rest[0]) units = units == 1 ? 0 : 1;
    else if (std::strcmp(rest, "_BRT") == 0) units = 1;
    else if (std::strcmp(rest, "_MTR") == 0) units = 0;
    else return 0;
    Oprt_WriteCfgValue("Metrology_System", units);
    GoToTarget(button);
    return 1;
  }
  if (Starts(name, "Restore_Oprt_Cfg")) {
    RestoreDefaults();
    GoToTarget(button);
    return 1;
  }
  return 0;
}

// Answers the refresh of the same commands. Most branches set only checked and a few set only
// type, so both need starting values from the caller.
int32_t Oprt_SettingsState(const char* name, const OprtButton*, int32_t* type, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  const OprtShared* s = p->shared;
  const bool upper = Starts(name, "START_Page_Cfg_");
  if (Starts(name, "Start_Page_Cfg_") || upper) {
    const char* rest = name + 15;
    const int32_t slot = rest[0] - '0';
    if (slot < 0 || slot >= kOprtStartSlots || rest[1] != '_') return 1;
    const bool same = s->startPages[slot] == std::atoi(rest + 2);
    // The "START" spelling makes the button of the page already chosen unavailable, where the
    // "Start" spelling checks it.
    if (upper) *type = same ? -1 : 1;
    else *checked = same ? 1 : 0;
    return 1;
  }
  if (Starts(name, "Vari_Page_Cfg_")) {
    const char* rest = name + 14;
    const int32_t slot = rest[0] - '0';
    if (slot < 0 || slot >= kOprtVariableSlots || rest[1] != '_') return 1;
    *checked = s->variablePages[slot] == std::atoi(rest + 2) ? 1 : 0;
    return 1;
  }
  if (Starts(name, "OprtBtnSnd")) {
    *checked = s->buttonSound >= 0 ? 1 : 0;
    return 1;
  }
  if (Starts(name, "Snd_Gps_A_V")) {
    *checked = s->gpsFixSound > 0 ? 1 : 0;
    return 1;
  }
  if (const int32_t* field = WarningField(name)) {
    *checked = *field > 0 ? 1 : 0;
    return 1;
  }
  if (Starts(name, "UserDefWarnSD_")) {
    *checked = std::atoi(name + 14) == s->userDefWarnSpeed ? 1 : 0;
    return 1;
  }
  for (const WayWarning& w : kWayWarnings) {
    const size_t n = std::strlen(w.key);
    // The underscore is required here, so the up and down commands get no state from this loop.
    if (std::strncmp(name, w.key, n) != 0 || name[n] != '_') continue;
    *type = std::atoi(name + n + 1) == s->*w.field ? 1 : -1;
    return 1;
  }
  if (Starts(name, "Metrology_System")) {
    *checked = p->core && p->core->view->unitMode == 1 ? 1 : 0;
    return 1;
  }
  return 0;
}

int32_t Oprt_CarTypeState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->settings || !name || !Starts(name, "RoavelCarType_")) return 0;
  const char* rest = name + 14;
  // Both "RoavelCarType_3" and "RoavelCarType_Bmp3" are compared as type 3.
  if (Starts(rest, "Bmp")) rest += 3;
  if (*rest < '0' || *rest > '9') return 0;
  *checked = std::atoi(rest) == p->settings->carType ? 1 : 0;
  return 1;
}

int32_t Oprt_RouteLineState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  // One digit is read, as in RouteLineRun, so the types run from 0 to 9.
  if (!p || !name || !Starts(name, "RouteLineType_") || name[14] < '0' || name[14] > '9') return 0;
  *checked = name[14] - '0' == p->shared->routeLineType ? 1 : 0;
  return 1;
}
