// The loaded panel: the one state record of RoavelOprt_A_Dll, made by
// Load_RoavelOprtA and freed by Exit_RoavelOprtA, with the module objects it
// owns, and the small helpers every module uses to reach the core through
// the base API table and the shell through OprtShared.
//
// Threads: everything here runs on the host's window thread; the panel owns
// no thread. The re-entry flags of paint and timer and the press guard are
// kit busy flags taken with an atomic test-and-set; a page change asked for
// on another thread is recorded in words read and written through
// std::atomic_ref.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "panel/base/panel_services.h"
#include "panel/oprt_api.h"

namespace kit {
struct PkgArchive;
}  // namespace kit

struct PanelMain;
struct PanelScale;
struct PanelSettings;
struct PanelCursor;
struct PanelTraffic;
struct PanelIndicators;
struct PanelRoads;

struct PanelState {
  OprtHandle* handle;
  BaseApiRecord* base;
  SharedBlocks* core;   // the core's records, read and written in place
  BaseApiTable* api;
  OprtShared* shared;   // the library's one OprtShared
  OprtOps* ops;         // the library's one OprtOps
  char skinPrefix[kOprtPathSize];  // install folder, skin folder, "ROAVEL_OPRT_A.PKG,"
  kit::PkgArchive* package;        // the open skin package, kept between loads
  int32_t skinDamageTold;          // 1 once a damaged skin package was told of
  // The module objects, in the order they are made and freed.
  PanelMain* main;
  OprtPageTable* pages;
  PanelCursor* cursor;
  PanelScale* scale;
  PanelSettings* settings;
  PanelTraffic* traffic;
  PanelIndicators* indicators;  // next turn, cursor, volume, brightness, power, horizon
  PanelRoads* roads;            // the alternative-road list (base/road_list.h)
  // What the lower layers call of the higher ones, installed by Oprt_Load.
  PanelServices services;
  // The words of the modules, on the window thread unless said otherwise.
  int32_t descriptionBusy;  // busy flag: a page description is read (base/image_loader)
  int32_t pressBusy;        // busy flag: a press is under way (module/press)
  int32_t lookingUp;        // 1 while names are looked up at the map cursor (view/cursor_point)
  // 1 while a running simulation keeps the start point from following the
  // car: set by the dispatcher, renewed by every timer tick until the
  // simulation's mode changes (commands/dispatcher).
  int32_t holdFollowOff;
  // A page change asked for on another thread (pages/page_change): the
  // thread that loaded the panel (the panel's thread while there is no map
  // window), and the change recorded for the panel's thread (a set flag,
  // the code and the button). Written by any thread, applied on the
  // panel's thread; both through std::atomic_ref.
  DWORD windowThread;
  uint64_t pendingPage;
};

// The loaded panel, or null.
PanelState* Panel();
// Tests and the load: installs or clears the loaded panel.
void Panel_Set(PanelState* state);

// The page record, or null for a page outside 0..127; the button record, or
// null for an index outside 0..47 (every use of a stored page or button goes
// through these).
OprtPage* Panel_Page(int32_t page);
OprtButton* Panel_Button(int32_t page, int32_t button);

// No panel page is shown (the map page).
bool Oprt_MapPageShown();
// The page drawn and hit-tested as the current one: 32 while none is shown.
int32_t Oprt_ShownPage();

// A button is live when its type is above 0, it is enabled and its command
// is not empty.
bool Button_Live(const OprtButton* b);
bool Image_Usable(const kit::DibHeader* image, HBITMAP bitmap);

// The shell's event callback, when it is set; 0 otherwise.
intptr_t Panel_Event(int32_t code, intptr_t a, intptr_t b);

// The core's records and what the panel asks of them; each is safe without
// a core (null records read as "none").
MapView* Panel_MainView();
HWND Panel_MapWindow();
void Panel_InvalidateMap();
void Panel_SetRedraw();
int32_t Panel_Simulation();          // NavSettings simulation word, 0 without core
bool Panel_RouteExists();            // legs above 0 and a current route result
bool Panel_FixValid();               // GpsRecord status 'A'
MapHandle Panel_CurrentMap();        // null without a current map
// Base slot 34 with the shell's three draw-callback words.
int32_t Panel_ViewCommand(int32_t command, int32_t a, int32_t b, int32_t c);
// The install folder and the skin folder (empty texts without a core).
const char* Panel_InstallFolder();
const char* Panel_SkinFolder();
