// The junction-view and route-style families: "Show_Zoom_ZW" switches the
// enlarged junction view on, off or to a numbered form; "Waypath_TypeStr_"
// chooses the route style, whose number suffixes the names of the turn icon
// sets and of the horizon's pictures, so a change loads them again under the
// new names, with the bar set. Each change writes its key line into the
// user copy.
#include <cstdlib>
#include <cstring>

#include "kit/busy.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/settings_file.h"
#include "panel/commands/command_families.h"
#include "panel/indicators/bar_set.h"
#include "panel/indicators/horizon.h"
#include "panel/indicators/next_turn.h"

namespace {

constexpr char kZoomZw[] = "Show_Zoom_ZW";
constexpr char kWaypath[] = "Waypath_TypeStr_";
constexpr char kWaypathKey[] = "Waypath_TypeStr";
constexpr DWORD kPaintWaitMs = 10;
// The number suffixes names in an 8-byte field ("_M_9999").
constexpr long kMaxStyle = 9999;

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "Show_Zoom_ZW0" is the switch; "Show_Zoom_ZW" with any one character and
// a digit sets that digit. False for any other name.
bool ZoomZwForm(const char* name, bool* toggle, int32_t* digit) {
  if (!Starts(name, kZoomZw)) return false;
  const char* rest = name + sizeof kZoomZw - 1;
  if (rest[0] == '0') {
    *toggle = true;
    *digit = 0;
    return true;
  }
  if (rest[0] == '\0' || rest[1] < '0' || rest[1] > '9') return false;
  *toggle = false;
  *digit = rest[1] - '0';
  return true;
}

// The style number after "Waypath_TypeStr_"; false without one.
bool WaypathNumber(const char* name, int32_t* n) {
  if (!Starts(name, kWaypath)) return false;
  const char* digits = name + sizeof kWaypath - 1;
  char* end = nullptr;
  const long v = std::strtol(digits, &end, 10);
  if (end == digits || v < 0 || v > kMaxStyle) return false;
  *n = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int32_t Oprt_JunctionViewState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  bool toggle = false;
  int32_t digit = 0;
  if (!p || !name || !ZoomZwForm(name, &toggle, &digit)) return 0;
  *checked = p->shared->showZoomZw == digit ? 1 : 0;
  return 1;
}

int32_t Oprt_JunctionViewRun(const char* name) {
  PanelState* p = Panel();
  bool toggle = false;
  int32_t digit = 0;
  if (!p || !name || !ZoomZwForm(name, &toggle, &digit)) return 0;
  int32_t& value = p->shared->showZoomZw;
  const int32_t next = toggle ? (value <= 0 ? 1 : 0) : digit;
  if (next != value) {
    value = next;
    Oprt_WriteCfgValue(kZoomZw, value);
  }
  return 1;
}

int32_t Oprt_WaypathTypeState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  int32_t n = 0;
  if (!p || !name || !WaypathNumber(name, &n)) return 0;
  *checked = p->shared->waypathType == n ? 1 : 0;
  return 1;
}

int32_t Oprt_WaypathTypeRun(const char* name) {
  PanelState* p = Panel();
  int32_t n = 0;
  if (!p || !name || !Starts(name, kWaypath)) return 0;
  if (!WaypathNumber(name, &n) || n == p->shared->waypathType) return 1;
  {
    // A simulated drive paints the panel from the navigator's thread: the
    // pictures change only between two paints (a page's command run inside
    // this thread's paint holds the paint already).
    const bool wait = !Oprt_PaintingHere();
    if (wait) kit::Busy_Enter(&p->main->painting, kPaintWaitMs);
    p->shared->waypathType = n;
    Oprt_FreeBars();
    Oprt_LoadBars();
    Oprt_LoadTurnSets();
    Oprt_LoadHorizon();
    if (wait) kit::Busy_Leave(&p->main->painting);
  }
  Oprt_WriteCfgValue(kWaypathKey, n);
  Panel_InvalidateMap();
  return 1;
}
