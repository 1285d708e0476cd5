#include "panel/commands/alternative_roads.h"

#include <atomic>
#include <cstring>

#include "panel/base/panel.h"
#include "panel/base/road_list.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"

namespace {

constexpr int32_t kShowMapPage = -1;  // any negative code but the kept ones shows the map

void Close(PanelState* p) {
  PanelRoads* list = p->roads;
  list->open = 0;
  list->count = 0;
  Oprt_GoToPage(list->savedPage <= 0 ? list->savedPage : kShowMapPage, p->shared->focusedButton);
  if (p->core && Panel_Simulation() != 0) std::atomic_ref<int32_t>(p->core->settings->followFlag).store(1);
}

// The roads of the road page: live when the list holds their number.
void MarkButtons(PanelState* p) {
  OprtPage* page = Panel_Page(kOprtRoadsPage);
  for (OprtButton& b : page->buttons) {
    const int32_t n = RoadList_Number(b.command);
    if (n >= 0) b.type = n < p->roads->count ? 1 : 0;
  }
  p->shared->focusedButton = 0;
  Panel_InvalidateMap();
}

}  // namespace

bool Oprt_RoadListOpen() {
  const PanelState* p = Panel();
  return p && p->roads && p->roads->open;
}

int32_t Oprt_AlternativeRoads() {
  PanelState* p = Panel();
  if (!p || !p->roads) return 1;
  PanelRoads* list = p->roads;
  if (list->open) {
    Close(p);
    return 1;
  }
  list->savedPage = p->shared->currentPage;
  if (Oprt_FirstButton(kOprtRoadsPage) >= 0) {
    Oprt_GoToPage(kOprtRoadsPage, p->shared->focusedButton);
    Panel_InvalidateMap();
  }
  MapView* view = Panel_MainView();
  int32_t found = 0;
  const RoadMatch* matches = view && p->api->Api_MatchGps ? p->api->Api_MatchGps(view, &found) : nullptr;
  // The candidates come sorted by score; the list ends at the first road
  // too far from the car to be the one it is on.
  int32_t count = 0;
  while (matches && count < found && count < kRoadListMax && matches[count].distance <= kRoadListMaxMetres)
    RoadList_Keep(list, count, matches[count]), ++count;
  list->count = count;
  if (count <= 1) {
    // One road or none: nothing to choose; the page shown before comes back.
    Oprt_GoToPage(list->savedPage, p->shared->focusedButton);
    list->count = 0;
    return 1;
  }
  for (int32_t n = 1; n < count; ++n) {
    if (p->api->Api_MatchDetails) p->api->Api_MatchDetails(view, &list->roads[n].match);
    RoadList_Rename(&list->roads[n]);
  }
  list->open = 1;
  MarkButtons(p);
  return 1;
}

int32_t Oprt_ChangeOnRoad(const char* name) {
  if (std::strncmp(name, kRoadCommand, sizeof kRoadCommand - 1) != 0) return 0;
  PanelState* p = Panel();
  if (!p || !p->roads) return 1;
  const int32_t n = RoadList_Number(name);
  if (const PanelRoad* road = RoadList_Road(p->roads, n); road && p->core) {
    MapView* view = Panel_MainView();
    RoadMatch chosen = road->match;
    if (Panel_RouteExists()) {
      if (p->api->Api_ReplanFromHere) p->api->Api_ReplanFromHere(view, &chosen);
    } else if (p->api->Api_HoldMatch) {
      p->api->Api_HoldMatch(view, &chosen);
    }
    if (!p->core->route->currentResult) std::atomic_ref<int32_t>(p->core->settings->simulation).store(0);
  }
  if (Oprt_RoadListOpen()) Oprt_AlternativeRoads();
  return 1;
}
