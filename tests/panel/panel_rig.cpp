/*
 * Stands in for the core so that a panel can run in a test: the constructor links zeroed records
 * into one base record and fills some API slots with fakes. The fakes write what the panel asks
 * into one recording, which tests read through Seen() and which each new rig clears. A test writes
 * a skin, adjusts records or slots, loads the panel and then drives it. Recording and map record
 * are shared by all rigs, so use one rig at a time.
 */
#include "tests/panel/panel_rig.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "panel/module/panel_init.h"
#include "panel/oprt_load.h"

namespace paneltest {

namespace {

Recorded g_seen;
char g_baseRecord[216];
WCHAR g_wide[512];

int32_t ViewCommand(MapView*, int32_t command, int32_t a, int32_t b, int32_t c, FrameHookFn,
                    PaintHookFn, void*) {
  g_seen.viewCalls.push_back({command, a, b, c});
  return 1;
}

// Only code 4 does anything; `extra` is then the layer number. A layer that was never set reads as
// 0 and is not added to the map by reading.
int32_t Control(int32_t code, void*, void* value, void* old, intptr_t extra) {
  if (code != 4) return 0;
  const int32_t layer = static_cast<int32_t>(extra);
  if (value) g_seen.layers[layer] = *static_cast<int32_t*>(value);
  if (old) *static_cast<int32_t*>(old) = g_seen.layers.count(layer) ? g_seen.layers[layer] : 0;
  return 0;
}

// The text is taken by length and needs no ending zero, so `count` must be its true length. A null
// rectangle is recorded as an empty one.
int32_t DrawAnsi(MapEngine*, HDC, const char* text, int32_t count, RECT* rect, UINT format, int32_t size,
                 COLORREF colour, intptr_t) {
  g_seen.texts.emplace_back(text, static_cast<size_t>(count));
  g_seen.textCalls.push_back({g_seen.texts.back(), rect ? *rect : RECT{}, format, size, colour});
  return 1;
}

// Tests set destinationAnswer to choose what the panel is told.
int32_t SetDestination(MapView*, float lon, float lat) {
  g_seen.destinations.emplace_back(lon, lat);
  return g_seen.destinationAnswer;
}

int32_t LoadStyles(MapView*, int32_t, const char*) {
  ++g_seen.styleLoads;
  return 1;
}

int32_t HeadingUp(NavContext* nav, int32_t value) {
  nav->view->headingUp = value;
  return value;
}

int32_t Announce(NavContext*) {
  ++g_seen.announcements;
  return 1;
}

// One map unit equals one metre here, so tests can reckon in metres.
float Identity(MapHandle, float value) { return value; }

GisBase* BaseRecord(MapHandle) { return reinterpret_cast<GisBase*>(g_baseRecord); }

// Each byte becomes one wide character, so double-byte text is not decoded. Stopping at 511 leaves
// room for the ending zero, and the next call overwrites the buffer.
WCHAR* AnsiToWide(kit::CodePageTable*, const char* text, int32_t count) {
  int32_t i = 0;
  for (; i < count && i < 511 && text[i]; ++i) g_wide[i] = static_cast<unsigned char>(text[i]);
  g_wide[i] = 0;
  return g_wide;
}

void NamePair(MapEngine*, char* current, char* next) {
  std::strcpy(current, "Current Road");
  std::strcpy(next, "Next Road");
}

// Every event is recorded, but only codes 0 to 9 have an answer to set; others get 0.
intptr_t EventHook(int32_t code, intptr_t a, intptr_t, intptr_t, intptr_t) {
  g_seen.events.emplace_back(code, a);
  return code >= 0 && code < 10 ? g_seen.eventAnswer[code] : 0;
}

int32_t Speak(void*, int32_t, int32_t, const char* text, int32_t) {
  g_seen.spoken.emplace_back(text);
  return 1;
}

}  // namespace

Recorded& Seen() { return g_seen; }

PanelRig::PanelRig() : route_(new RouteRecord()), catalog_(new MapCatalog()) {
  g_seen = Recorded{};
  std::memset(g_baseRecord, 0, sizeof g_baseRecord);
  std::strcpy(g_baseRecord + 63, "DemoCity");
  // The install folder and the skin folder join to "\Skin\", where WriteSkin puts the package.
  std::strcpy(catalog_->installDir, "\\");
  std::strcpy(draw_.skinFolder, "Skin\\");
  draw_.backWidth = 800;
  draw_.backHeight = 480;
  mapSlot_ = reinterpret_cast<MapContext*>(&engine_);  // any non-null map
  catalog_->currentMap = &mapSlot_;
  catalog_->currentIndex = 0;
  view_.fitRect = RECT{0, 0, 800, 480};
  view_.mainView = reinterpret_cast<MapView*>(&view_);  // the fakes never look inside
  view_.perspective = &perspective_;
  gps_.status = 'V';
  engine_.catalog = catalog_.get();
  engine_.draw = &draw_;
  nav_.engine = &engine_;
  // nav_ and blocks_ point to the same records, so a change made through core() is also seen
  // through the navigation context.
  nav_.view = &view_;
  nav_.route = route_.get();
  nav_.settings = &settings_;
  nav_.gps = &gps_;
  blocks_.route = route_.get();
  blocks_.display = &display_;
  blocks_.view = &view_;
  blocks_.maneuvers = maneuvers_;
  blocks_.settings = &settings_;
  blocks_.draw = &draw_;
  blocks_.gps = &gps_;
  blocks_.catalog = catalog_.get();
  blocks_.guidePanel = &guide_;
  blocks_.track = &track_;
  blocks_.engineMode = &engineMode_;
  // Slots not filled here stay null; a test that needs another one sets it through api().
  api_.Api_ViewCommand = ViewCommand;
  api_.BaseApi_Control = Control;
  api_.TextOut_DrawAnsi = DrawAnsi;
  api_.Api_SetDestination = SetDestination;
  api_.Api_LoadViewStyles = LoadStyles;
  api_.Nav_SetHeadingUp = HeadingUp;
  api_.Voice_AnnounceNow = Announce;
  api_.Geo_MapUnitsToMetres = Identity;
  api_.Geo_MetresToMapUnits = Identity;
  api_.Map_GetBaseRecord = BaseRecord;
  api_.CodePage_AnsiToWideBuf = AnsiToWide;
  api_.Api_GetNamePair = NamePair;
  base_.nav = &nav_;
  base_.engine = &engine_;
  base_.shared = &blocks_;
  base_.api = &api_;
  std::filesystem::create_directories(root_.Host("Skin"));
  std::filesystem::create_directories(root_.Host("User/Skin"));
}

// The panel has to go before the members, because it works on records the rig owns.
PanelRig::~PanelRig() { Unload(); }

void PanelRig::WriteSkin() {
  std::filesystem::create_directories(root_.Host("Skin"));
  std::filesystem::create_directories(root_.Host("User"));
  skin.Save(root_.Host("Skin/ROAVEL_OPRT_A.PKG"));
}

void PanelRig::UseDemoSkin() {
#ifdef ROAVEL_PANEL_SKIN
  std::filesystem::copy_file(ROAVEL_PANEL_SKIN, root_.Host("Skin/ROAVEL_OPRT_A.PKG"),
                             std::filesystem::copy_options::overwrite_existing);
#endif
}

OprtHandle* PanelRig::Load(bool init) {
  handle_ = Oprt_Load(&base_, nullptr);
  if (handle_) {
    // The user folder is set between loading and Oprt_Init, so that it is already there when the
    // init runs.
    std::strcpy(handle_->shared->userFolder, "\\User\\");
    if (init) Oprt_Init();
  }
  return handle_;
}

// Clearing the handle makes a second call do nothing, which the destructor relies on after a test
// has unloaded by itself.
void PanelRig::Unload() {
  if (handle_) Oprt_Exit(handle_);
  handle_ = nullptr;
}

// Zeroing first removes the default map name and whatever a longer record left behind; bytes past
// 216 are ignored.
void PanelRig::SetBaseRecord(const std::string& record) {
  std::memset(g_baseRecord, 0, sizeof g_baseRecord);
  std::memcpy(g_baseRecord, record.data(), std::min(record.size(), sizeof g_baseRecord));
}

// Both hooks go into the shared record, so call them only after a successful Load.
void PanelRig::HookEvents() { shared()->eventHook = EventHook; }
void PanelRig::HookSpeech() { shared()->speak = Speak; }

}  // namespace paneltest
