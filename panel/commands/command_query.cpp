// The query-point family: the country and place names of a place query
// (view/route_points.h keeps them), the map view saved and restored around
// a query, which route point the
// next query result sets ("QStartP", "QDestP", "QMidP_" 1 to ':'), a stop
// cleared, and the route planned again from the route-point records.
#include <cstring>

#include "common/query_cursor.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/commands/command_families.h"
#include "panel/pages/page_change.h"
#include "panel/view/route_points.h"

namespace {

// Keeps the state of a place query and feeds its results into route planning. Oprt_QueryRun
// changes the query area and the route-point records in the page tail, then opens the button's
// target page; Oprt_QueryState reads the same data for the look of the buttons. Record 0 is the
// start, record 1 the destination and records 2 to 11 the ten stops, and a stop with an empty name
// is unused. "InitOprtQueryMap" must run before "CancelOprtQueryMap", which restores the view the
// first one saved. Oprt_ReplanFromRecords sends the records to the core.
constexpr int32_t kStops = 10;
constexpr int32_t kDestinationControl = 18;
constexpr int32_t kLookUpNames = 1;
constexpr char kStopButton[] = "VMidP_";

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

OprtPageTail* Tail() { return &Panel()->pages->area.tail; }

// These parts belong to one country, so they are emptied together when the country is set anew.
void EmptyBelowCountry(QueryPointArea& q) {
  q.city[0] = q.street[0] = q.houseNumber[0] = q.postcode[0] = '\0';
}

// The stop number (1 to 10) a character '1' to ':' names, else 0.
int32_t StopNumber(char c) { return c >= '1' && c <= ':' ? c - '0' : 0; }

// The stop record of the focused button of the current page when it is a
// "VMidP_" button, else null.
RoutePointRecord* FocusedStop() {
  PanelState* p = Panel();
  const OprtButton* b = Panel_Button(p->shared->currentPage, p->shared->focusedButton);
  if (!b || !Starts(b->command, kStopButton)) return nullptr;
  // The character after "VMidP_" is the stop number. The colon follows '9' in the character set,
  // so it stands for 10.
  const int32_t n = StopNumber(b->command[sizeof kStopButton - 1]);
  // Stops begin at record 2: stop 1 is record 2 and stop 10 is record 11.
  return n > 0 ? &Tail()->routePoints[1 + n] : nullptr;
}

}  // namespace

// Clears the route in the core and enters start, destination and stops again, in that order. With
// onlyWhenRequested it does nothing while replanRequest is 0, and it leaves that request as it
// found it.
void Oprt_ReplanFromRecords(bool onlyWhenRequested) {
  PanelState* p = Panel();
  if (!p || !p->core || !p->pages) return;
  OprtPageTail* tail = Tail();
  if (onlyWhenRequested && tail->replanRequest == 0) return;
  MapView* view = Panel_MainView();
  const BaseApiTable* api = p->api;
  if (!view) return;
  if (api->Api_ClearRoute) api->Api_ClearRoute(view);  // 142
  const RoutePointRecord& start = tail->routePoints[0];
  if (api->Api_SetStart) api->Api_SetStart(view, start.lon, start.lat);  // 137
  const RoutePointRecord& destination = tail->routePoints[1];
  // The destination goes through the general control call as a longitude and latitude pair, and
  // with the nav object where the other calls take the view.
  float point[2] = {destination.lon, destination.lat};
  if (api->BaseApi_Control && p->base->nav)
    api->BaseApi_Control(kDestinationControl, p->base->nav, point, nullptr, 0);  // 145
  for (int32_t i = 0; i < kStops; ++i) {
    const RoutePointRecord& stop = tail->routePoints[2 + i];
    // An empty name marks an unused stop, so a cleared one is passed over without moving the
    // records after it.
    if (stop.name[0] && api->Api_SetWaypoint) api->Api_SetWaypoint(view, stop.lon, stop.lat);  // 138
  }
}

int32_t Oprt_QueryRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->pages || !name) return 0;
  OprtPageTail* tail = Tail();
  QueryPointArea& q = tail->query;
  if (Starts(name, "InitOprtQueryMap")) {
    if (!p->core) return 0;
    Oprt_QueryMapName(q.country, sizeof q.country);
    if (p->shared->queryLocate) p->shared->queryLocate(nullptr, nullptr);
    // The fields are emptied before the city lookup, so nothing the lookup may set is wiped.
    EmptyBelowCountry(q);
    Oprt_QueryCityFromPlace();
    const NavViewState* view = p->core->view;
    // The centre is saved both as degrees and as map units, so cancelling can restore it without a
    // conversion.
    q.savedLon = view->centreLon;
    q.savedLat = view->centreLat;
    q.savedX = view->centreX;
    q.savedY = view->centreY;
  } else if (Starts(name, "CancelOprtQueryMap")) {
    if (!p->core) return 0;
    NavViewState* view = p->core->view;
    view->centreLon = q.savedLon;
    view->centreLat = q.savedLat;
    view->centreX = q.savedX;
    view->centreY = q.savedY;
    Panel_SetRedraw();
    Panel_InvalidateMap();
  } else if (Starts(name, "SetCountry_")) {
    const char* country = name + 11;
    // The comparison stops at the characters the field can hold beside its zero. Choosing the same
    // country again keeps the city, street and the rest.
    if (std::strncmp(q.country, country, sizeof q.country - 1) != 0) {
      Text_Copy(q.country, sizeof q.country, country);
      EmptyBelowCountry(q);
    }
  } else if (Starts(name, "Q_SMD_P_CAL")) {
    // A negative type marks a button that is not available: the replan is skipped, but the target
    // page still opens.
    if (!button || button->type >= 0) Oprt_ReplanFromRecords(false);
  } else if (Starts(name, "Q_Clear_MID")) {
    // Only the record is emptied; the planned route stays as it is until the records are sent
    // again.
    if (RoutePointRecord* stop = FocusedStop()) stop->name[0] = '\0';
  } else if (Starts(name, "QStartP")) {
    // The selector tells where the next result goes: -1 for the start, -2 for the destination and
    // 1 to 10 for a stop.
    q.selector = -1;
  } else if (Starts(name, "QDestP")) {
    q.selector = -2;
  } else if (Starts(name, "QMidP_")) {
    const int32_t n = StopNumber(name[6]);
    // A bad stop character leaves before the page change, and the selector keeps its old value.
    if (n == 0) return 0;
    q.selector = n;
  } else if (Starts(name, "Q_GisMsg")) {
    if (!p->core) return 0;
    const DisplayBlock* d = p->core->display;
    p->ops->Oprt_SetCursorPoint(kLookUpNames, d->cursorScreen.x, d->cursorScreen.y);
  } else {
    return 0;
  }
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
  return 1;
}

int32_t Oprt_QueryState(const char* name, const OprtButton*, int32_t* type, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->pages || !name) return 0;
  QueryPointArea& q = Tail()->query;
  if (Starts(name, "SetCountry_")) {
    // The refresh also brings the stored country up to date, so the comparison below is with the
    // map's present name. The button is checked when its country differs from it.
    if (p->core) Oprt_QueryMapName(q.country, sizeof q.country);
    *checked = std::strncmp(q.country, name + 11, sizeof q.country - 1) != 0 ? 1 : 0;
    return 1;
  }
  if (Starts(name, "Q_SMD_P_CAL")) return 1;
  if (Starts(name, "Q_Clear_MID")) {
    // Clearing is offered only while the focused button is a "VMidP_" one whose record has a name.
    const RoutePointRecord* stop = FocusedStop();
    *type = stop && stop->name[0] ? 1 : -1;
    return 1;
  }
  return 0;
}
