/*
 * Turns the panel's home commands into stored points and routes. Cmd_Home matches the command
 * text, then either asks and stores the cursor position through Cmd_HomeSave, or hands over to
 * GoHome, which moves the map and passes the destination to the panel. Both paths reach the list
 * through Cmd_HomeGetPoint and Cmd_HomeList, which loads and completes it on first use, so no
 * caller has to load it beforehand. Saving or completing the list bumps a shared counter for the
 * overlay. Cmd_HomeFree must run while the state that holds the list still exists.
 */
#include "shell/places/homes.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/message_window.h"
#include "common/text_fields.h"
#include "shell/context/map_base.h"
#include "shell/context/nav_core.h"

namespace {

constexpr char kSetHomeEnglish[] = "Set As Home";
constexpr char kSetHomeGbk[] = "\xCE\xD2\xB5\xC4\xBC\xD2";  // 我的家
constexpr char kGoHomeEnglish[] = "Go Home";
constexpr char kGoHomeGbk[] = "\xBB\xD8\xBC\xD2";  // 回家
constexpr char kSureLayout[] = "HomeSureSetDlg";
constexpr char kPleaseLayout[] = "HomePleaseSetDlg";
constexpr int32_t kPathBytes = 260;
constexpr int32_t kSelectionNameBytes = 128;

// The home number at the start of a text: 0 for an empty text, -1 for one
// that is not a number of 0 to 7 (more digits than fit are refused too).
int32_t HomeNumber(const char* text, const char** end) {
  *end = text;
  if (!*text) return 0;
  // strtol would skip spaces and accept a sign; this check refuses both, so "-0" gives -1.
  if (*text < '0' || *text > '9') return -1;
  char* stop = nullptr;
  const long n = std::strtol(text, &stop, 10);
  *end = stop;
  // Only the leading digits count: "3_Office_" gives 3 and "8" gives -1. A number too large for a
  // long comes back as LONG_MAX and is refused by the same test.
  return n >= 0 && n < kHomeCount ? static_cast<int32_t>(n) : -1;
}

// Tells the map's home overlay that "MyHome" was rewritten.
void HomesChanged(NavCoreContext* c) {
  std::atomic_ref<int32_t>(c->state->homesChanged).fetch_add(1);
}

bool IsSet(const kit::PointRecord& r) { return r.x != kHomeNotSet && r.y != kHomeNotSet; }

// The message window of a home layout, with the panel's skin prefix in
// front and the number appended when asked; the map paint waits while it
// shows. -1 when it cannot be shown.
int32_t AskHomeWindow(NavCoreContext* c, const char* layout, int32_t n, bool withNumber) {
  char path[kPathBytes];
  const char* prefix = c->panel && c->panel->shared->skinPrefix ? c->panel->shared->skinPrefix : "";
  const int w = withNumber ? std::snprintf(path, sizeof path, "%s%s%d", prefix, layout, n)
                           : std::snprintf(path, sizeof path, "%s%s", prefix, layout);
  // snprintf returns the length it wanted, so 260 or more means the path was cut and would name
  // another layout.
  if (w <= 0 || w >= static_cast<int>(sizeof path)) return -1;
  const HWND parent = c->base->shared->view->mapWindow;
  int32_t* skip = c->panel ? &c->panel->shared->skipPaint : nullptr;
  if (skip) NavCore_Store(*skip, 1);
  const int32_t result = GenMsgWnd_DoModal(c->state->moduleInstance, parent, path, 0);
  if (skip) NavCore_Store(*skip, 0);
  return result;
}

void GoToPage(NavCoreContext* c, int32_t page, int32_t button) {
  if (c->panel) c->panel->ops->Oprt_GoToPage(page, button);  // slot 16
}

void SelectionName(const NavCoreContext* c, char* out) {
  const uint8_t* s = c->base->shared->display->selection;
  size_t n = 0;
  while (n + 1 < kUserPointNameBytes && n < kSelectionNameBytes && s[n]) ++n;
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// Routes to home n: the route cleared, the map at the home with the view
// scale of the start, the home's region map made current, the destination
// set through the panel, the map page shown.
void GoHome(NavCoreContext* c, int32_t n, const char* givenName, const OprtButton* button) {
  kit::PointRecord home{};
  if (!Cmd_HomeGetPoint(c, n, &home)) return;
  if (!IsSet(home)) {
    // The number is added only above 0: home 0 uses the plain layout name, home 3 uses
    // "HomePleaseSetDlg3".
    const int32_t result = AskHomeWindow(c, kPleaseLayout, n, n > 0);
    // A result above 1 is taken as the page to open; -1, 0 and 1 leave the page as it is.
    if (button && result > 1) GoToPage(c, result, button->targetButton);
    return;
  }
  char name[kUserPointNameBytes];
  if (givenName && givenName[0])
    std::snprintf(name, sizeof name, "%s", givenName);
  else
    UserPoint_Name(home, name);
  const BaseApiRecord* base = c->base;
  const BaseApiTable* api = base->api;
  SharedBlocks* shared = base->shared;
  NavViewState* view = shared->view;
  DisplayBlock* display = shared->display;
  if (view->mainView) api->Api_ClearRoute(view->mainView);  // slot 142
  // Zeroing the first four bytes is enough to empty the selected name, since SelectionName stops
  // at the first zero byte.
  std::memset(display->selection, 0, sizeof(int32_t));
  display->cursorLon = home.x;
  display->cursorLat = home.y;
  view->centreLon = home.x;
  view->centreLat = home.y;
  MapHandle map = shared->catalog->currentMap;
  if (map && *map) api->Map_LonLatToMap(map, &view->centreX, &view->centreY, home.x, home.y);  // 40
  const NavSettings* settings = shared->settings;
  if (settings->speedTable && settings->speedTableCount > 0 && map && *map) {
    const SimSpeedRow& row = settings->speedTable[0];
    const float width = static_cast<float>(view->fitRect.right - view->fitRect.left);
    // Half the sum is the mean of the row's two limits: 800 pixels at 2 and 4 metres per pixel
    // give 800 * 6 * 0.5 = 2400 metres across the view.
    const float metres = width * (row.lowMetresPerPixel + row.highMetresPerPixel) * 0.5f;
    if (metres > 0) {
      view->visibleWidthUnits = api->Geo_MetresToMapUnits(map, metres);  // slot 44
      view->visibleWidthDeg = view->visibleWidthUnits * (1.0f / kWidthMetresPerDegree);
    }
  }
  if (base->nav) {
    const int32_t index = api->Api_MapIndexAt(base->nav, home.x, home.y);  // slot 19
    // A negative index keeps the current map, and a map that is already current is not opened
    // again.
    if (index >= 0 && index != NavCore_Load(shared->catalog->currentIndex))
      NavCore_OpenAsCurrentMap(c, index);
  }
  if (c->panel) {
    OprtShared* s = c->panel->shared;
    if (c->panel->ops->Oprt_SetDestName) c->panel->ops->Oprt_SetDestName(home.x, home.y, name);
    const int32_t page = NavCore_Load(s->currentPage);
    // A button that leads to another page opens that page. Otherwise the current page's number is
    // passed negated, together with the button that has the focus.
    if (button && button->targetPage != page)
      GoToPage(c, button->targetPage, button->targetButton);
    else
      GoToPage(c, -page, NavCore_Load(s->focusedButton));
  }
  RouteRecord* route = shared->route;
  route->currentLeg = 0;
  route->currentResult = &route->legs[0];
  NavView_AskRedraw(view);
}

}  // namespace

void UserPoint_Fill(kit::PointRecord* record, const char* name, uint8_t type, const char* text) {
  // Clearing the data first leaves no bytes of an older, longer name behind the new one's zero.
  std::memset(record->data, 0, sizeof record->data);
  std::snprintf(reinterpret_cast<char*>(record->data), kUserPointNameBytes, "%s", name ? name : "");
  record->data[kUserPointTypeAt] = type;
  std::snprintf(reinterpret_cast<char*>(record->data + kUserPointTextAt), kUserPointTextBytes, "%s",
                text ? text : "");
}

void UserPoint_Name(const kit::PointRecord& record, char* out) {
  // The copy stops after 30 bytes even when no zero is found, so the type byte at 31 is never
  // taken into the name.
  size_t n = 0;
  while (n + 1 < kUserPointNameBytes && record.data[n]) ++n;
  std::memcpy(out, record.data, n);
  out[n] = '\0';
}

bool UserPoint_Sound(const kit::PointRecord& record) {
  if (!kit::PointRecord_NameSound(record.data, kUserPointNameBytes)) return false;
  const uint8_t type = record.data[kUserPointTypeAt];
  if (type == kUserPointWarning || type == kUserPointWarningSpeed)
    return std::isfinite(record.x) && std::isfinite(record.y);
  return kit::PointRecord_OnGlobe(record.x, record.y);
}

bool Home_FilePath(const NavCoreContext* c, char* out, size_t size) {
  if (!c || !c->base || !out || size == 0) return false;
  // Nothing is put between folder and file name, so the folder text has to end in its own
  // separator.
  const int w = std::snprintf(out, size, "%s%s", c->base->shared->catalog->startMarkerDir, kHomeFileName);
  return w > 0 && static_cast<size_t>(w) < size;
}

kit::PointList* Cmd_HomeList(NavCoreContext* c) {
  if (!c || !c->base) return nullptr;
  kit::PointList* list = &c->state->homes;
  // The state starts zeroed, so a count of 0 marks a list that was not loaded yet; once it holds
  // records, later calls skip the load.
  if (list->count <= 0) {
    kit::PointList_Init(list);
    // The careful reader: a file cut short keeps the homes it holds whole,
    // in their places (no record is dropped from the middle, so no home
    // changes its number), and is rewritten with them; the plain one would
    // drop them all and the completion below would write over them.
    if (Home_FilePath(c, list->path, sizeof list->path))
      kit::PointList_TellDamage(list, kit::PointList_LoadSound(list, nullptr));
    else
      list->path[0] = '\0';
  }
  const bool completing = list->count < kHomeCount;
  // A file that held three homes gets "Home3" to "Home7" here, each at the not-set position. The
  // name goes into pending before each append, because the append call itself is given only the
  // position.
  for (int32_t i = list->count; i < kHomeCount; ++i) {
    char name[kUserPointNameBytes];
    if (i == 0) std::snprintf(name, sizeof name, "Home");
    else std::snprintf(name, sizeof name, "Home%d", i);
    UserPoint_Fill(&list->pending, name, kUserPointPlain, "");
    kit::PointList_Append(list, kHomeNotSet, kHomeNotSet, 0);
  }
  if (completing) HomesChanged(c);
  return list;
}

bool Cmd_HomeGetPoint(NavCoreContext* c, int32_t n, kit::PointRecord* out) {
  if (n < 0 || n >= kHomeCount) return false;
  kit::PointList* list = Cmd_HomeList(c);
  if (!list || list->count <= n) return false;
  *out = list->records[n];
  return true;
}

bool Cmd_HomeSave(NavCoreContext* c, int32_t n, float lon, float lat, const char* name) {
  kit::PointRecord record{};
  // This call also loads the list and checks n, which is why the list can be used directly below.
  if (!Cmd_HomeGetPoint(c, n, &record)) return false;
  kit::PointList* list = &c->state->homes;
  record.x = lon;
  record.y = lat;
  // A new name rebuilds the whole data, so the type returns to 0 and the second text is emptied;
  // without a name the old data stays.
  if (name && name[0]) UserPoint_Fill(&record, name, kUserPointPlain, "");
  list->pending = record;
  list->current = n;
  const bool saved = kit::PointList_Replace(list) == n;
  // The counter moves even when the replace did not return n, so the overlay reads the file again
  // in either case.
  HomesChanged(c);
  return saved;
}

void Cmd_HomeFree(NavCoreContext* c) {
  if (c && c->state && c->state->homes.records) kit::PointList_Reset(&c->state->homes);
}

bool Cmd_Home(NavCoreContext* c, const char* name, const OprtButton* button) {
  const char* rest = Text_After(name, kSetHomeGbk);
  if (!rest) rest = Text_After(name, kSetHomeEnglish);
  if (rest) {
    const char* end = nullptr;
    const int32_t n = HomeNumber(rest, &end);
    if (n < 0) return true;
    // The number is appended whenever one was typed, so "Set As Home0" asks with "HomeSureSetDlg0"
    // and "Set As Home" with the plain name. An answer of 0 ends the command with the stored home
    // unchanged.
    if (AskHomeWindow(c, kSureLayout, n, rest[0] != '\0') == 0) return true;
    const DisplayBlock* d = c->base->shared->display;
    char selection[kUserPointNameBytes];
    SelectionName(c, selection);
    if (Cmd_HomeSave(c, n, d->cursorLon, d->cursorLat, selection) && button)
      GoToPage(c, button->targetPage, button->targetButton);
    return true;
  }
  rest = Text_After(name, kGoHomeGbk);
  if (!rest) rest = Text_After(name, kGoHomeEnglish);
  if (!rest) return false;
  const char* end = nullptr;
  const int32_t n = HomeNumber(rest, &end);
  if (n < 0) return true;
  // "Go Home3_Name_": a name follows the "_" in the second or third place.
  char given[kUserPointNameBytes] = "";
  const char* bar = nullptr;
  // For "Go Home3_Office_" the rest is "3_Office_": the bar is at index 1 and the closing one at
  // index 8, so 8 - 1 - 1 = 6 bytes give "Office". Without a closing bar the name runs to the end
  // of the text, cut to 30 bytes. Testing the earlier bytes first keeps the look-ahead from
  // passing the terminating zero.
  if (rest[0] && rest[1] == '_') bar = rest + 1;
  else if (rest[0] && rest[1] && rest[2] == '_') bar = rest + 2;
  if (bar) {
    const char* stop = std::strchr(bar + 1, '_');
    const size_t length = stop ? static_cast<size_t>(stop - bar - 1) : std::strlen(bar + 1);
    const size_t kept = length < sizeof given - 1 ? length : sizeof given - 1;
    std::memcpy(given, bar + 1, kept);
    given[kept] = '\0';
  }
  GoHome(c, n, given, button);
  return true;
}
