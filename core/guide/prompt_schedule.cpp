// When the next maneuver is announced.
#include "core/guide/prompt_schedule.h"

#include <algorithm>
#include <cmath>

#include "core/guide/maneuver.h"
#include "kit/geom_point.h"
#include "kit/geom_polyline.h"
#include "kit/saturate.h"
#include "platform/win_base.h"

namespace guide {
namespace {

// The panel's view radius follows the distance to the maneuver only between these two bounds, in
// metres.
constexpr float kPanelRadiusMin = 200.0f;
constexpr float kPanelRadiusMax = 500.0f;
constexpr float kLegEndSameUnits = 3.0f;
constexpr float kSideProbeMetres = 10.0f;

// The stages count down as the car closes in, so a test such as stage > kNear holds until that
// stage is taken and fails afterwards. kNew and kDone lie below kMiddle, which keeps both out of
// the announcing part of Guide_CheckPrompts.
enum Stage : int32_t { kDone = -1, kNew = 0, kNear = 1, kMiddle = 2, kFar = 3, kEntered = 4 };
enum Target { kDestination, kWaypoint, kOrdinary };

void Hook(void (*fn)(void*), void* user) {
  if (fn) fn(user);
}

// The angles are compared exactly, so a maneuver at the same step with another bearing counts as a
// new one and may be told again.
bool SameManeuver(const SaidManeuver& said, const ManeuverEntry& e) {
  return said.valid && said.routeStep == e.routeStep && said.angleIn == e.angleIn &&
         said.angleOut == e.angleOut;
}

// How far ahead the maneuver lay when a prompt last told of it; none: the
// float for no distance.
float SaidAt(const VoicePlayer& player, const ManeuverEntry& e) {
  // RememberSaid keeps the newest entry in front, so the first match is the latest telling.
  for (const SaidManeuver& said : player.said)
    if (SameManeuver(said, e)) return said.metres;
  return kit::kNoDistance;
}

// Remembers a prompt that told of the maneuver `e` lying `metres` ahead.
void RememberSaid(VoicePlayer& player, const ManeuverEntry& e, float metres) {
  // Stops at the maneuver's own slot, or at the last one when it has none. The shift then
  // overwrites that slot, so a maneuver is never held twice and a full list loses its oldest
  // entry.
  int i = 0;
  while (i < kSaidManeuvers - 1 && !SameManeuver(player.said[i], e)) ++i;
  for (; i > 0; --i) player.said[i] = player.said[i - 1];
  player.said[0] = {1, e.routeStep, e.angleIn, e.angleOut, metres};
}

void Arrive(PromptState& s) {
  RouteRecord* route = s.route;
  const PromptHooks& h = s.hooks;
  if (s.lastLeg) {
    Guide_PostEvent(route, NAVEV_LEG_END_REACHED, s.legEndSide, 0);
    if (s.panel && s.panel->shown && h.panel) h.panel(h.user, 0);
    Hook(s.simulation ? h.simArrive : h.closeRoute, h.user);
  } else if (s.destinationMapCurrent) {
    Hook(h.nextLeg, h.user);
  } else if (s.simulation && !s.crossMapPlanning) {
    // Sleeps only between tries: 100 failures wait 99 times 50 ms on the calling thread, and a
    // null hook waits just as long.
    int32_t tries = 0;
    bool opened = false;
    while (!opened && tries < kLegEndSwitchTries) {
      opened = h.regionSwitch && h.regionSwitch(h.user) != 0;
      if (!opened && ++tries < kLegEndSwitchTries) Sleep(kLegEndSwitchPollMs);
    }
    if (opened) {
      Hook(h.placeOnLeg, h.user);
    } else {
      Guide_PostEvent(route, NAVEV_REGION_OPEN_FAILED, tries, 0);
      Hook(h.simArrive, h.user);
    }
  }
  // Runs after every outcome above, even when the route was closed or no branch applied.
  Hook(h.followReset, h.user);
  Hook(h.redraw, h.user);
}

}  // namespace

void Guide_PostEvent(RouteRecord* route, int32_t code, intptr_t a, intptr_t b) {
  if (route && route->eventFn) route->eventFn(&route->eventPair, code, a, b);
}

// At 100 km/h with a lead of 3 s the car travels 83.3 m, so 200 m is stored as 116.7 and 50 m as
// 0.
float Guide_UpdateManeuverDistance(RouteRecord* route, float d, float speed, float lead) {
  route->nextManeuverDistance = std::max(0.0f, d - lead * kMetresPerSecondPerKmh * speed);
  return d;
}

int32_t Guide_LegEndSide(const RouteResult& leg, MapPointF end, float metresPerUnit) {
  if (leg.pointCount < 2) return 0;
  const MapPointF last = leg.points[leg.pointCount - 1];
  // Each axis is compared by itself: an end 3 units off in both x and y still counts as on the
  // route.
  if (std::fabs(end.x - last.x) <= kLegEndSameUnits && std::fabs(end.y - last.y) <= kLegEndSameUnits)
    return 0;
  // The point a little before the end along the route.
  float left = metresPerUnit > 0 ? kSideProbeMetres / metresPerUnit : kSideProbeMetres;
  MapPointF before = last;
  // Walks back from the end, using up `left` in map units. With 20 left and segments of 15 and 10,
  // the point lies halfway along the second. A shorter route stops at its first point.
  for (int32_t i = leg.pointCount - 1; i > 0; --i) {
    const MapPointF& p = leg.points[i - 1];
    const float d = kit::Geom_Distance(before.x, before.y, p.x, p.y);
    if (d >= left && d > 0) {
      before = {before.x + (p.x - before.x) * left / d, before.y + (p.y - before.y) * left / d};
      left = 0;
      break;
    }
    left -= d;
    before = p;
  }
  const float toBehind = Maneuver_Bearing(before.x - last.x, before.y - last.y);
  const float toEnd = Maneuver_Bearing(end.x - last.x, end.y - last.y);
  // Bearings grow counter-clockwise. Driving north, behind is 180; an end to the east is 270,
  // giving 90 and right, one to the west is 90, giving 270 and left.
  float a = std::fmod(toEnd - toBehind, 360.0f);
  if (a < 0) a += 360.0f;
  return a < 180.0f ? 1 : 3;
}

void Guide_CheckPrompts(PromptState& s) {
  ManeuverEntry& first = s.maneuvers[0];
  const float M = s.route->nextManeuverDistance;
  const bool firstValid = first.valid == 1 && first.routeStep >= 0;
  // The phrase reads its distance from the record, so the lead travel is already taken off what is
  // spoken.
  if (firstValid) first.maneuverDistance = M;
  if (s.panel) {
    const float r = std::clamp(M, kPanelRadiusMin, kPanelRadiusMax);
    s.panel->viewRadius[0] = s.panel->viewRadius[1] = s.metresPerUnit > 0 ? r / s.metresPerUnit : r;
  }
  Guide_PostEvent(s.route, NAVEV_GUIDE_REFRESH, 0, 0);
  // M has the lead travel taken off, so arrival can come more than 50 m before the end. A maneuver
  // in mid-leg does not arrive unless the whole route is nearly done.
  if (M < kArrivalMetres && (s.remainingMetres < kArrivalMetres || s.nextStep == s.lastStep)) {
    Arrive(s);
    return;
  }
  Target target = kOrdinary;
  if (s.nextStep == s.lastStep) {
    if (s.lastLeg)
      target = kDestination;
    else if (s.sameMapRoute)
      target = kWaypoint;
  }
  // A reference into the player: the stage must outlive this call, or each position would announce
  // afresh.
  int32_t& stage = s.player->announceStage;
  const PromptHooks& h = s.hooks;
  const float far = first.spokenDistances[0], middle = first.spokenDistances[1],
              near = first.spokenDistances[2];
  if ((stage == kNew || stage == kEntered) && s.drivenInStep > kPanelHideMetres && s.panel &&
      s.panel->shown && h.panel)
    h.panel(h.user, 0);
  // The second condition serves short steps: with 40 m to the maneuver, 8 m driven is enough.
  if (stage == kNew && (s.drivenInStep > kStepEnteredMetres ||
                        (s.drivenInStep > 0.2f * s.stepToManeuver && M < far))) {
    stage = kEntered;
    first.announcing = 1;
    if (s.routeEndsHere && s.remainingMetres <= kLegEndNearMetres) {
      Guide_PostEvent(s.route, NAVEV_LEG_END_NEAR, 0, kit::TruncI32(s.remainingMetres));
      // The destination told: its own stages within reach are covered.
      if (target == kDestination) RememberSaid(*s.player, first, s.remainingMetres);
    }
  }
  // Before the step is entered, and once the near stage is done, nothing more is announced.
  if (stage < kMiddle || !firstValid) return;
  if (!s.replanned) {
    if (M > far) return;
    if (s.panel && !s.panel->shown && h.panel) h.panel(h.user, 1);
  }
  float stageMetres = 0;  // the distance of a stage just reached
  // The nearest stage is tested first, so a car that enters a step already inside the near
  // distance gets one prompt, and the farther stages are skipped for good.
  if (M < near && stage > kNear) {
    stage = kNear;
    stageMetres = near;
  } else if (M < middle && stage > kMiddle) {
    stage = kMiddle;
    stageMetres = middle;
  } else if (M < far && stage > kFar) {
    stage = kFar;
    stageMetres = far;
  } else if (!s.replanned) {
    return;
  }
  // A stage reached (not an announcement a re-plan asks for) is passed
  // over when the car is at the maneuver already or a prompt has just told
  // of it.
  const bool covered = stageMetres > 0 && (M <= 0 || SaidAt(*s.player, first) <
                                                          kStageCoverFactor * stageMetres);
  // Told at 140 m, a near stage of 100 m is covered, as 140 is below 150; one of 90 m is not. The
  // stage has already moved on, so a covered one is not tried again.
  if (covered) {
    // Nothing said.
  } else if (target == kOrdinary) {
    if (s.catalogueCode <= kAnnounceCatalogueLimit) {
      Voice_ManeuverPhrase(s.voice, s.ordinalClips, s.maneuvers, s.route->maneuverPhrase,
                           sizeof s.route->maneuverPhrase);
      // The event carries no text, so the phrase must be in the route record before it is posted.
      Guide_PostEvent(s.route, NAVEV_ANNOUNCE, 0, 0);
      RememberSaid(*s.player, first, M);
      // The second record's distance counts from the first maneuver, hence the sum: 80 m ahead
      // plus 60 m between them is remembered as 140.
      if (Voice_PhraseTellsSecond(s.maneuvers))
        RememberSaid(*s.player, s.maneuvers[1], M + s.maneuvers[1].maneuverDistance);
    }
  } else {
    // The destination and a via point alike: the leg's end draws near.
    Guide_PostEvent(s.route, NAVEV_LEG_END_NEAR, stage == kNear ? s.legEndSide : 0, kit::TruncI32(M));
    RememberSaid(*s.player, first, M);
  }
  // Reached for silent stages too, so a covered near stage also ends the announcing of this
  // maneuver.
  if (stage == kNear) {
    stage = kDone;
    first.announcing = 0;
  }
}

}  // namespace guide
