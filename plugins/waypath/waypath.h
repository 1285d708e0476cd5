// The route editor plug-in "Waypath": its one state record, the host it
// reaches through the shell's service function, and the handlers behind its
// slot words. Everything it shows lives on panel buttons named "BusWP...":
// a stop-list editor (stop_list.cpp), route-information widgets and prompt-
// distance presets (route_info.cpp, prompt_preset.cpp), and screen effects
// and button animations (screen_effects.cpp, button_fly.cpp).
//
// Threads: every handler runs on the host's window thread but OnBus_Thread,
// which the bus manager calls from the shell's worker or its own thread and
// which writes only the effect clock (two atomic words). Panel events are
// guarded by a re-entry word (atomic test-and-set): a second event while one
// runs is refused with -1. The state's global pointer is atomic, so the clock
// tick never sees a half-freed state.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/gis_base.h"
#include "panel/oprt_api.h"
#include "plugins/bus/bus_api.h"
#include "platform/win_types.h"

namespace kit {
struct DibHeader;
}

constexpr int32_t kWaypathStops = 5;        // start, up to three vias, destination
constexpr int32_t kWaypathListName = 64;    // a list name keeps at most 63 characters
constexpr int32_t kStopPlaceName = 48;
constexpr int32_t kStopRegionName = 32;
constexpr char kWaypathPrefix[] = "BusWP";
constexpr int32_t kRowMenuHidden = -1;
constexpr int32_t kRowMenuShown = 1;

// One stop.
struct StopEntry {
  float lon;  // degrees
  float lat;
  float gridX;  // the current map's units (SVC_GET_GXY_FROM_JWXY)
  float gridY;
  char name[kStopPlaceName];
  char region[kStopRegionName];  // the map's region name
  int32_t mapIndex;              // the map holding the position, -1 none
};

struct StopList {
  int32_t selected;
  int32_t count;  // 0 to kWaypathStops
  StopEntry entries[kWaypathStops];
  char name[kWaypathListName];
};

// Row-menu slide codes.
enum SlideCode : int32_t {
  kSlideNone = 0,
  kSlideDown = 1,
  kSlideUp = -1,
  kSlideToRow = 1000,
  kSlideStayDest = 1010,
  kSlideStayDelete = -1000,
};

struct WaypathState {
  int32_t listSelector;  // 0 the first list (the host's route), 1 the second
  int32_t rowMenuState;  // kRowMenuHidden or kRowMenuShown
  RECT rowMenuRect;      // top and bottom follow the selected row
  int32_t slideCode;
  int32_t adding;  // 1 after "E_Add" until a place is appended or the editor is left
  StopList lists[2];
  StopList* current;  // null until first use
  // The start/via/destination icon strip.
  HBITMAP stripBitmap;
  kit::DibHeader* stripHeader;
  int32_t stripWidth;
  int32_t stripHeight;
  // The effect clock and the last OnBus_Thread period, in ms.
  std::atomic<uint32_t> clock;
  std::atomic<uint32_t> lastPeriod;
  std::atomic<int32_t> eventBusy;  // re-entry word of the panel events
};

// The effect clock returns to 0 on the tick after it passes this.
constexpr uint32_t kEffectClockWrapMs = 1000000;

// The plug-in's host record and its state (null outside Init_Bus..Close_Bus).
BusPluginHost* Waypath_Host();
WaypathState* Waypath_State();
// The service function's answer, 0 while unbound.
intptr_t Waypath_Query(int32_t code, intptr_t argument = 0);

// The shell's services as the plug-in calls them.
typedef int32_t (*SvcReadMapBaseFn)(GisBase* record, int32_t index);
typedef int32_t (*SvcLonLatToGridFn)(float* x, float* y, float lon, float lat);
typedef int32_t (*SvcMapIndexAtFn)(float lon, float lat);
typedef int32_t (*SvcGetCurrentButtonFn)(int32_t* page, int32_t* button);
typedef int32_t (*SvcDrawTextFn)(HDC dc, const char* text, int32_t length, RECT* rect, UINT format,
                                 int32_t size, COLORREF colour, intptr_t extra);
typedef int32_t (*SvcPlaceNameAtFn)(int32_t mode, float lon, float lat, int32_t count, void* records);
// (button, layout name, user value, search function) -> the chosen row or -1.
typedef int32_t (*SvcOpenQueryDialogFn)(OprtButton* button, const char* layout, intptr_t value,
                                        void* search);
typedef intptr_t (*SvcPaintMapFn)(HWND window, HDC dc);
typedef int32_t (*SvcBaseControlFn)(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);

// The panel records the plug-in reaches in place; each null when the panel
// or the page table is not there.
OprtShared* Waypath_Panel();
OprtPage* Waypath_PageRecord(int32_t page);
// Splits a command text into its parts; false without the panel's splitter.
bool Waypath_SplitCommand(const char* text, CommandParts* parts);
// The button of an event id (page << 16 | index; remembered-page codes
// mapped back to their slot); null when there is no such button.
OprtButton* Oprt_ButtonById(int32_t id, OprtPage** page = nullptr);
// The text after "BusWP" (one leading "V" skipped), or null; `passive` says
// whether the name is a "V" copy.
const char* Waypath_ButtonSuffix(const char* text, bool* passive = nullptr);

// Slot handlers.
int32_t Waypath_CallBusFunc(int32_t code, ServiceQueryFn service);
int32_t Waypath_Init();
int32_t Waypath_Close();
int32_t Waypath_OnBusThread(uint32_t periodMs);
int32_t Waypath_OnDrawButton(OprtButton* button, const char* name);
int32_t Waypath_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name);
int32_t Waypath_OnOtherGisEventAfter(int32_t type, int32_t kind, intptr_t a);
int32_t Waypath_OnOprtEvent(int32_t type, intptr_t p, intptr_t a);
int32_t Waypath_OnPress(int32_t id, intptr_t a, const char* text, OprtButton* button);
int32_t Waypath_OnRelease(int32_t id, intptr_t a, const char* text, OprtButton* button);

// Settings: "Waypath\Waypath.cfg" under the panel's user folder.
constexpr int32_t kWaypathCfgBytes = 2048;  // at most 2,047 bytes are read
// Applies the lines after the header of a settings text (modified in place).
void Waypath_ApplyConfigText(char* text);
void Waypath_LoadConfig();
// The state record Init_Bus makes, published for every part; Close_Bus takes it back.
void Waypath_SetState(WaypathState* state);
WaypathState* Waypath_TakeState();
// Replaces or appends one key line; 1 when written.
int32_t Waypath_WriteConfigKey(const char* key, const char* line);
// The settings file's device path into `out`; false when it does not fit or
// there is no user folder.
bool Waypath_ConfigPath(char* out, size_t capacity);
