/*
 * Plays the shell and the core around Waypath and notes what the plug-in does to them. Waypath
 * asks Service for a record or a function by code, and the functions it gets leave their traces in
 * the rig's lists, tables and counters, which the tests then read. These are plain functions
 * without an object, so they reach the running rig through g_rig; a second rig alive at the same
 * time would take the calls of the first. The constructor fills the records before it binds and
 * initialises the plug-in, and the destructor undoes this in reverse.
 */
#include "tests/plugins/waypath_rig.h"

#include <cstring>
#include <filesystem>

#include "kit/draw_surface.h"
#include "panel/base/command_split.h"

namespace waypathtest {

namespace {

Rig* g_rig = nullptr;
// Only the address counts: Control ignores a call whose context is not this one, so a wrong
// pointer shows up as tables that did not change.
uint8_t g_navContext[64];
uint8_t g_mainView[64];

// The route functions append to one list in the order they are called, so a test can compare the
// whole sequence. Clearing has no point and is noted with zeros.
int32_t ClearRoute(MapView*) { return g_rig->routeCalls.push_back({142, 0, 0}), 1; }
int32_t SetStart(MapView*, float lon, float lat) { return g_rig->routeCalls.push_back({137, lon, lat}), 1; }
int32_t SetDestination(MapView*, float lon, float lat) {
  return g_rig->routeCalls.push_back({136, lon, lat}), 1;
}
int32_t SetWaypoint(MapView*, float lon, float lat) { return g_rig->routeCalls.push_back({138, lon, lat}), 1; }

int32_t Control(int32_t code, void* nav, void* a2, void* a3, intptr_t) {
  if (nav != g_navContext) return 0;
  // The old row goes out through a3 before a2 overwrites it, so a call with both gets the values
  // from before the change. Twelve bytes are three floats; the fourth cell of a row is left alone.
  auto row = [&](int32_t table, int32_t r) {
    float* cells = g_rig->tables[table][r];
    if (a3) std::memcpy(a3, cells, 12);
    if (a2) std::memcpy(cells, a2, 12);
  };
  switch (code) {
    case 10: std::memcpy(g_rig->tables, g_rig->defaults, sizeof g_rig->tables); break;
    case 11: row(0, 0); break;
    case 12: row(0, 1); break;
    case 13: row(0, 6); break;
    case 19: row(1, 0); break;
    case 20: row(1, 1); break;
    case 21: row(1, 6); break;
    case 14: {
      // Compares the bytes of both tables whole, so a single changed cell in either unit makes
      // this 0.
      const int32_t same = std::memcmp(g_rig->tables, g_rig->defaults, sizeof g_rig->tables) == 0;
      if (a2) std::memcpy(a2, &same, 4);
      break;
    }
    default: break;
  }
  return 0;
}

int32_t MapIndexAt(float lon, float) { return lon < 100.0f ? 0 : 1; }
int32_t ReadMapBase(GisBase* out, int32_t index) {
  if (!out || index < 0 || index > 1) return 0;
  *out = GisBase{};
  // The copy takes 7 or 9 letters without a terminator; the record cleared just before supplies
  // the zero.
  std::memcpy(out->texts.regionName, index == 0 ? "Andorra" : "Elsewhere", index == 0 ? 7 : 9);
  return 1;
}
int32_t LonLatToGrid(float* x, float* y, float lon, float lat) {
  *x = lon * 1000.0f;
  *y = lat * 1000.0f;
  return 1;
}
int32_t CurrentButton(int32_t* page, int32_t* button) {
  if (page) *page = Rig::kPage;
  if (button) *button = 0;
  return 1;
}
int32_t DrawText(HDC, const char* text, int32_t length, RECT* rect, UINT format, int32_t, COLORREF, intptr_t) {
  // The text is cut by its length and not at a zero, so length must be the real count; a -1 would
  // become a huge size_t.
  g_rig->texts.push_back({std::string(text, static_cast<size_t>(length)), *rect, format});
  return 1;
}
// Writes 13 bytes from offset 4, twelve letters and the zero, so the caller's buffer needs at
// least 17.
int32_t PlaceNameAt(int32_t mode, float, float, int32_t, void* records) {
  if (mode != -200 || !records) return 0;
  std::strcpy(static_cast<char*>(records) + 4, "Carrer Major");
  return 1;
}
intptr_t PaintMap(HWND, HDC dc) {
  ++g_rig->paints;
  // A frame of the window: a plain colour that changes with each paint.
  RECT r{0, 0, 4000, 4000};
  // The red part steps by 40 and wraps, 240 at the sixth paint and 24 at the seventh, so frames
  // next to each other differ.
  HBRUSH brush = CreateSolidBrush(RGB(g_rig->paints * 40 % 256, 80, 160));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // Runs after the count and the fill, so the hook sees its own frame counted. It may call back
  // into Waypath while an event is still running.
  if (g_rig->onPaint) g_rig->onPaint();
  return 1;
}

int32_t DialogRowSeen(int32_t id, const char* text, float x, float y) {
  if (!text || !text[0]) return 1;
  // A plain row's identifier is its place in the list.
  g_rig->dialogRows.push_back({id == -2 ? static_cast<int32_t>(g_rig->dialogRows.size()) : id, text, x, y});
  return 1;
}
// The modal search list: the shell's dialog host marks it its own, the
// search runs with the typed key, then the answer; a stop request
// (null key) comes before each search, as the dialog sends it.
int32_t OpenQueryDialog(OprtButton*, const char* layout, intptr_t value, void* search) {
  Rig* r = g_rig;
  r->dialogLayout = layout ? layout : "";
  r->dialogValue = value;
  // Rows of an earlier search must go, as the chosen row is an index into this list.
  r->dialogRows.clear();
  r->dialogHost()->openedByShell = 1;
  auto fn = reinterpret_cast<MsgDlgPlugSearchFn>(search);
  if (!fn) return -1;
  fn(value, nullptr, nullptr);
  fn(value, r->answer.key.c_str(), &DialogRowSeen);
  // The default choice of 0 takes the first row; with no rows, or a choice past the end, the
  // dialog counts as cancelled.
  if (r->answer.choose < 0 || r->answer.choose >= static_cast<int32_t>(r->dialogRows.size())) return -1;
  return r->dialogRows[static_cast<size_t>(r->answer.choose)].id;
}

intptr_t Service(int32_t code, intptr_t argument) {
  Rig* r = g_rig;
  if (!r) return 0;
  switch (code) {
    case SVC_PANEL_RECORD: return reinterpret_cast<intptr_t>(r->panel());
    case SVC_PAGE_RECORD: {
      auto* page = reinterpret_cast<int32_t*>(argument);
      if (!page) return 0;
      // A page out of range is replaced by 32 in the caller's own variable, so the caller can see
      // which page it was given: -1 comes back as 32.
      if (*page < 0 || *page >= kOprtPages) *page = 32;
      return reinterpret_cast<intptr_t>(&r->pages()->pages[*page]);
    }
    case SVC_GET_CURRENT_BUTTON: return reinterpret_cast<intptr_t>(&CurrentButton);
    case SVC_PANEL_SPLIT_COMMAND: return reinterpret_cast<intptr_t>(&Oprt_SplitCommand);
    case SVC_BASE_RECORD: return reinterpret_cast<intptr_t>(&r->base());
    case SVC_BASE_CONTROL: return reinterpret_cast<intptr_t>(&Control);
    case SVC_MAP_INDEX_AT: return reinterpret_cast<intptr_t>(&MapIndexAt);
    case SVC_READ_MAP_BASE: return reinterpret_cast<intptr_t>(&ReadMapBase);
    case SVC_GET_GXY_FROM_JWXY: return reinterpret_cast<intptr_t>(&LonLatToGrid);
    case SVC_DRAW_TEXT: return reinterpret_cast<intptr_t>(&DrawText);
    case SVC_PLACE_NAME_AT: return r->withPlaceNames ? reinterpret_cast<intptr_t>(&PlaceNameAt) : 0;
    case SVC_SELECTION_RECORD: return reinterpret_cast<intptr_t>(r->display()->selection);
    case SVC_MAP_WINDOW: return reinterpret_cast<intptr_t>(r->window());
    case SVC_PAINT_MAP: return reinterpret_cast<intptr_t>(&PaintMap);
    case SVC_SKIN_FOLDER: return reinterpret_cast<intptr_t>(r->skinFolder());
    case SVC_OPEN_QUERY_DIALOG: return reinterpret_cast<intptr_t>(&OpenQueryDialog);
    case SVC_DIALOG_HOST: return reinterpret_cast<intptr_t>(r->dialogHost());
    case SVC_VIEW_APPLIED_PARAMS:
      // The answer goes out through the argument, which is the address of a pointer; the return
      // value stays 0.
      if (argument) *reinterpret_cast<void**>(argument) = g_mainView;
      return 0;
    default: return 0;
  }
}

}  // namespace

Rig* Current() { return g_rig; }

void Press(const char* name) { Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>(name), 0); }

void SetStop(RoutePointRecord* r, const char* name, float lon, float lat) {
  *r = RoutePointRecord{};
  r->mapIndex = -1;
  // One byte less than the field is copied, so a long name is cut and the zero from the cleared
  // record still ends it.
  std::strncpy(r->name, name, sizeof r->name - 1);
  r->lon = lon;
  r->lat = lat;
}

Rig::Rig(int32_t width, int32_t height)
    : window_(RECT{0, 0, width, height}),
      panel_(std::make_unique<OprtShared>()),
      pages_(std::make_unique<OprtPageArea>()),
      route_(std::make_unique<RouteRecord>()),
      gps_(std::make_unique<GpsRecord>()),
      display_(std::make_unique<DisplayBlock>()),
      view_(std::make_unique<NavViewState>()),
      catalog_(std::make_unique<MapCatalog>()),
      shared_(std::make_unique<SharedBlocks>()),
      api_(std::make_unique<BaseApiTable>()),
      dialogHost_(std::make_unique<MsgDlgHostContext>()) {
  // Must come before the binding below, since Service answers 0 to every code while this is null.
  g_rig = this;
  std::filesystem::create_directories(root_.Host("User/Waypath"));
  std::strcpy(panel_->userFolder, "\\User\\");
  panel_->pageTable = pages_.get();
  panel_->timeZoneHours = -10000.0f;
  for (int32_t i = 0; i < kOprtRoutePoints; ++i) pages_->tail.routePoints[i].mapIndex = -1;
  for (OprtPage& page : pages_->pages) {
    page.captionSize = 20;
    page.captionColour = 0xFFFFFF;
    page.focusCaptionColour = 0x0000FF;
  }
  view_->mainView = reinterpret_cast<MapView*>(g_mainView);
  view_->mapWindow = window_.get();
  catalog_->currentIndex = 0;
  gps_->status = 'V';
  shared_->route = route_.get();
  shared_->gps = gps_.get();
  shared_->display = display_.get();
  shared_->view = view_.get();
  shared_->catalog = catalog_.get();
  api_->Api_ClearRoute = &ClearRoute;
  api_->Api_SetStart = &SetStart;
  api_->Api_SetDestination = &SetDestination;
  api_->Api_SetWaypoint = &SetWaypoint;
  api_->BaseApi_Control = &Control;
  base_.nav = reinterpret_cast<NavContext*>(g_navContext);
  base_.shared = shared_.get();
  base_.api = api_.get();
  // Each row falls from left to right: row 0 of the first table is 300, 200, 100, and row 6 of the
  // second 606, 406, 206. The fourth cell stays 0.
  for (int32_t t = 0; t < 2; ++t)
    for (int32_t r = 0; r < 7; ++r)
      for (int32_t k = 0; k < 3; ++k) defaults[t][r][k] = static_cast<float>((t + 1) * 100 * (3 - k) + r);
  std::memcpy(tables, defaults, sizeof tables);
  Waypath_CallBusFunc(kBusPluginBind, &Service);
  Waypath_Init();
}

// Waypath closes while the service and the records still stand, in case it calls them on its way
// out. The members themselves go only after this body has run.
Rig::~Rig() {
  Waypath_Close();
  Waypath_CallBusFunc(kBusPluginBind, nullptr);
  g_rig = nullptr;
}

// The service stays bound and the tables keep their values, so a test that wants to see what the
// settings file restores must reset the tables first.
void Rig::Restart() {
  Waypath_Close();
  Waypath_Init();
}

// The result points into the rig's page table, so a test can change the button through it for as
// long as the rig lives. The index must lie within the page's buttons.
OprtButton* Rig::Button(int32_t index, const std::string& command, RECT rect) {
  OprtButton& b = pages_->pages[kPage].buttons[index];
  std::memset(b.command, 0, sizeof b.command);
  std::strncpy(b.command, command.c_str(), sizeof b.command - 1);
  b.rect = rect;
  b.type = 1;
  b.enabled = 1;
  return &b;
}

}  // namespace waypathtest
