/*
 * Fills the route point that the panel's query selector names and keeps the address fields
 * consistent with each other. The setters for city, street, house and postcode store their text
 * and pass it to QueryPoint_Set, which names the point and, without a given position, places it at
 * the view centre. The view must therefore already be centred on the chosen place when a setter
 * runs. The area functions take their text from the current place instead of an argument.
 */
#include "shell/places/query_points.h"

#include <cstdio>
#include <cstring>

#include "dialogs/msgdlg_api.h"
#include "kit/code_page.h"
#include "panel/oprt_api.h"
#include "shell/context/nav_core.h"
#include "shell/links/dialog_link.h"

namespace {

constexpr int32_t kSelectorStart = -1;
constexpr int32_t kSelectorDestination = -2;
constexpr int32_t kStopRecordBase = 1;  // stop n is record n + 1
constexpr int32_t kStops = 10;
constexpr int32_t kSelectionNameBytes = 128;

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// The route point the selector names, or null.
RoutePointRecord* Selected(OprtPageTail* area) {
  const int32_t s = area->query.selector;
  if (s == kSelectorStart) return &area->routePoints[0];
  if (s == kSelectorDestination) return &area->routePoints[1];
  // Stop 1 is record 2 and stop 10 is record 11, so the table needs at least twelve records;
  // selector 0 names no point.
  if (s >= 1 && s <= kStops) return &area->routePoints[kStopRecordBase + s];
  return nullptr;
}

// The current place's name for the city: its second name when it has one,
// else its place name.
const char* PlaceName(const QueryCursor* place) {
  return place->secondName[0] ? place->secondName : place->placeName;
}

NavCoreContext* ContextOf(void* context) {
  return context ? static_cast<NavCoreContext*>(context) : NavCore_Global();
}

// The road the house-number dialog lists is the street chosen last, however
// it was chosen (the road query writes it too): kept in the dialogs' host
// record, cut after the last whole character of the map code page that
// fits the field and zero-terminated.
void KeepChosenRoad(const NavCoreContext* c, const char* text) {
  MsgDlgHostContext* host = Dialog_Host(c);
  if (!host) return;
  const kit::CodePageTable* table = c->base && c->base->engine ? c->base->engine->codePage : nullptr;
  // One byte is held back for the terminating zero, which the memset below provides.
  const int32_t n = kit::CodePage_WholeBytes(table, text, kMsgDlgRoadNameSize - 1);
  std::memset(host->chosenRoadName, 0, sizeof host->chosenRoadName);
  std::memcpy(host->chosenRoadName, text, static_cast<size_t>(n));
}

const QueryCursor* CurrentPlace(const NavCoreContext* c) {
  const MsgDlgHostContext* host = Dialog_Host(c);
  // The dialogs' own place wins while it is set; the state's copy is only the fallback.
  if (host && host->currentMap) return host->currentMap;
  return c->state ? &c->state->currentQuery : nullptr;
}

}  // namespace

OprtPageTail* QueryPoint_Area(const NavCoreContext* c) {
  if (!c || !c->panel || !c->panel->shared->pageTable) return nullptr;
  return &c->panel->shared->pageTable->tail;
}

void NavView_GetCentre(const NavCoreContext* c, float* lon, float* lat, float* x, float* y) {
  const NavViewState* view = c->base->shared->view;
  *lon = view->centreLon;
  *lat = view->centreLat;
  *x = view->centreX;
  *y = view->centreY;
}

int32_t QueryPoint_Set(NavCoreContext* c, const char* name, bool position, float lon, float lat,
                       float x, float y) {
  OprtPageTail* area = QueryPoint_Area(c);
  if (!area || !name || !name[0]) return 0;
  RoutePointRecord* r = Selected(area);
  if (!r) return 0;
  // The selector itself is the request, so its value tells which point changed: -1, -2 or 1 to 10.
  area->replanRequest = area->query.selector;
  std::memset(r->region, 0, sizeof r->region);
  std::memset(r->name, 0, sizeof r->name);
  Put(r->name, name);
  // Without a position all four coordinates are overwritten here, which is why the setters can
  // pass zeros.
  if (!position) NavView_GetCentre(c, &lon, &lat, &x, &y);
  r->lon = lon;
  r->lat = lat;
  r->x = x;
  r->y = y;
  return 1;
}

void QueryPoint_SelectionName(const NavCoreContext* c, char* out, int32_t size) {
  const uint8_t* s = c->base->shared->display->selection;
  // The size must be at least 1, because the zero is written even when nothing is copied.
  int32_t n = 0;
  while (n + 1 < size && n < kSelectionNameBytes && s[n]) ++n;
  std::memcpy(out, s, static_cast<size_t>(n));
  out[n] = '\0';
}

int32_t QueryPoint_SetFromSelection(NavCoreContext* c) {
  char name[kSelectionNameBytes];
  QueryPoint_SelectionName(c, name, sizeof name);
  // An empty selection gives an empty name, so QueryPoint_Set returns 0 and the point stays as it
  // was.
  return QueryPoint_Set(c, name, false, 0, 0, 0, 0);
}

void QueryPoint_SetCity(NavCoreContext* c, const char* text) {
  OprtPageTail* area = QueryPoint_Area(c);
  if (!area || !text || !text[0]) return;
  QueryPointArea& q = area->query;
  // The comparison covers only what the field can hold, so a long name that was cut still counts
  // as the same city. The same city returns here and leaves the street, house number, postcode and
  // route point alone.
  if (std::strncmp(q.city, text, sizeof q.city - 1) == 0) return;
  Put(q.city, text);
  QueryPoint_Set(c, text, false, 0, 0, 0, 0);
  q.street[0] = q.houseNumber[0] = q.postcode[0] = '\0';
}

void QueryPoint_SetStreet(NavCoreContext* c, const char* text) {
  if (!c || !text || !text[0]) return;
  // Runs before the panel check, so the dialogs get the road even when no panel is bound.
  KeepChosenRoad(c, text);
  OprtPageTail* area = QueryPoint_Area(c);
  if (!area) return;
  QueryPointArea& q = area->query;
  // Choosing the same street again keeps the house number and postcode, but the route point is
  // still set below.
  if (std::strncmp(q.street, text, sizeof q.street - 1) != 0) {
    Put(q.street, text);
    q.houseNumber[0] = q.postcode[0] = '\0';
  }
  QueryPoint_Set(c, text, false, 0, 0, 0, 0);
}

void QueryPoint_SetHouse(NavCoreContext* c, const char* text) {
  OprtPageTail* area = QueryPoint_Area(c);
  if (!area || !text || !text[0]) return;
  Put(area->query.houseNumber, text);
  QueryPoint_Set(c, text, false, 0, 0, 0, 0);
  // House number and postcode exclude each other: setting one empties the other, and
  // QueryPoint_SetZip does the reverse.
  area->query.postcode[0] = '\0';
}

void QueryPoint_SetZip(NavCoreContext* c, const char* text) {
  OprtPageTail* area = QueryPoint_Area(c);
  if (!area || !text || !text[0]) return;
  Put(area->query.postcode, text);
  QueryPoint_Set(c, text, false, 0, 0, 0, 0);
  area->query.houseNumber[0] = '\0';
}

int32_t QueryPoint_SetArea(void* context) {
  NavCoreContext* c = ContextOf(context);
  if (!c || !c->base) return 0;
  const QueryCursor* place = CurrentPlace(c);
  if (!place) return 0;
  char name[kQueryNameSize + 1];
  // A fixed length is copied and a zero added behind it, so a name that fills its whole field
  // still ends properly.
  std::memcpy(name, PlaceName(place), kQueryNameSize);
  name[kQueryNameSize] = '\0';
  QueryPoint_SetCity(c, name);
  return 1;
}

int32_t QueryPoint_SetAreaPostcode(void* context) {
  NavCoreContext* c = ContextOf(context);
  // The city goes first because a new city empties the postcode; in the other order the postcode
  // just stored would be lost. The point ends up named by the postcode, unless that is empty.
  if (!QueryPoint_SetArea(c)) return 0;
  const QueryCursor* place = CurrentPlace(c);
  char code[kQueryCodeSize + 1];
  std::memcpy(code, place->code, kQueryCodeSize);
  code[kQueryCodeSize] = '\0';
  QueryPoint_SetZip(c, code);
  return 1;
}
