/*
 * Puts a navigation context and a main view on the route fixture's engine, feeds it GPS fixes and
 * records what comes back. Fix fills the GPS record and runs the following at once, OnEvent
 * appends each event the navigator posts, and Scripted answers for the leg planner once
 * UseScriptedPlanner has installed it. The constructor swaps the process's service table and the
 * destructor puts the saved one back, so these objects must be destroyed in the reverse order of
 * their making.
 */
#include "tests/core/nav/nav_map_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/map/map_context.h"
#include "core/nav/follow.h"
#include "core/nav/nav_context.h"
#include "core/nav/nav_services.h"
#include "core/route/road_match.h"
#include "core/route/route_engine.h"
#include "core/view/map_view.h"

namespace navmap {

namespace {

// The planner pointer takes a plain function without a context, so Scripted finds its object here.
// The object built last is the one that gets the calls.
NavOnMap* g_current = nullptr;

}  // namespace

NavOnMap::NavOnMap(const tools::MapPackage& package, const std::string& mapName) : route_(package, mapName) {
  // Route following on its own: whatever a test before installed of the
  // guidance (a core loaded through its base API installs it) stays out.
  saved_ = *NavServices_Get();
  NavServices following = saved_;
  following.maneuverFill = nullptr;
  following.guideUpdate = nullptr;
  following.announceReset = nullptr;
  NavServices_Install(&following);
  MapEngine* e = engine();
  e->mode = 1;  // positions are map units
  NavContext** holder = NavContext_Create(e);
  nav_ = holder ? *holder : nullptr;
  if (!nav_) return;
  MapCatalog* c = e->catalog;
  c->currentMap = handle();
  // A map whose catalogue index is negative is taken as entry 0, so the route's map indices set
  // below never start out negative.
  c->currentIndex = std::max(map()->catalogIndex, 0);
  c->ready = 1;
  RouteRecord* r = nav_->route;
  r->planStartMapIndex = r->planDestMapIndex = r->firstOpenedMapIndex = c->currentIndex;
  r->snapToRoute = 1;  // as the record is made
  r->eventFn = OnEvent;
  r->eventPair = {5003, this};
  view_ = MapView_Create(e, 64, 64, 0, 0);
  if (view_) view_->mapCell = handle();
  nav_->view->mainView = view_;
  nav_->gps->status = 'A';
  nav_->gps->satellitesUsed = 8;
  g_current = this;
}

NavOnMap::~NavOnMap() {
  g_current = nullptr;
  if (nav_) {
    // The view belongs to this object and is freed further down, so the context drops its pointer
    // before it is destroyed.
    nav_->view->mainView = nullptr;
    NavContext_Destroy(nav_);
  }
  // The engine belongs to the route fixture and outlives the context, so its pointer must not be
  // left dangling.
  engine()->nav = nullptr;
  MapView_Free(view_);
  NavServices_Install(&saved_);
}

intptr_t NavOnMap::OnEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  static_cast<NavOnMap*>(pair->context)->events.push_back({code, a, b});
  return 0;
}

std::vector<int32_t> NavOnMap::Codes() const {
  std::vector<int32_t> codes;
  for (const Event& e : events) codes.push_back(e.code);
  return codes;
}

int32_t NavOnMap::Count(int32_t code) const {
  return static_cast<int32_t>(
      std::count_if(events.begin(), events.end(), [code](const Event& e) { return e.code == code; }));
}

void NavOnMap::UseScriptedPlanner(std::vector<bool> answers) {
  answers_ = std::move(answers);
  engine()->routeEngine->planner = Scripted;
}

RouteResult* NavOnMap::Scripted(MapEngine* engine, int32_t, const RouteStartMatch* match, MapView*,
                                const RoutePlanRequest* q) {
  NavOnMap* self = g_current;
  PlanCall call{};
  call.type = q->routeType;
  call.withMatch = match != nullptr;
  if (match) call.match = *match;
  call.leg = static_cast<int32_t>(q->leg - self->nav_->route->legs);
  call.heldCount = engine->matchArea->count;
  call.heldStartCleared = !kit::ObjId_IsValid(&engine->matchArea->matches[kMatchCurrent].roadId);
  // Taken before the call is recorded, so the first call reads answer 0. With answers {true,
  // false} the first call finds a leg, and the second and all later ones find none.
  const size_t index = self->calls.size();
  self->calls.push_back(call);
  const bool found = index < self->answers_.size() && self->answers_[index];
  RouteResult* leg = q->leg;
  if (!found) {
    leg->pointCount = 0;
    leg->stepCount = 0;
    leg->length = -1.0f;
    return nullptr;
  }
  leg->points[0] = {q->startLon, q->startLat};
  leg->points[1] = {q->endLon, q->endLat};
  leg->pointCount = 2;
  std::memset(leg->steps, 0, 2 * sizeof(RouteStep));
  leg->steps[0].firstPoint = 0;
  leg->steps[1].firstPoint = 1;
  leg->stepCount = 2;
  leg->length = 100.0f;
  leg->time = 0.5f;
  return leg;
}

void NavOnMap::Fix(float x, float y, float speed, float course) {
  GpsRecord* g = nav_->gps;
  g->status = 'A';
  g->lon = g->carLon = x;
  g->lat = g->carLat = y;
  // The cast drops the fraction: a speed of 59.9 reaches the following as 59.
  g->speed = static_cast<int16_t>(speed);
  g->course = course;
  Follow_PerFix(nav_);
}

}  // namespace navmap
