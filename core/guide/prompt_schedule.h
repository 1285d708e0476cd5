// The prompt schedule: once per position on the route, decides whether the
// next maneuver is announced now (at its far, middle and near spoken
// distance, each once), whether the leg's end is near or reached, and keeps
// the distance to the maneuver and the remaining distance and time of the
// route record up to date. Announcements go to the shell as NavEvents: 16
// with the maneuver phrase in the route record, 14 and 15 for the
// destination and a waypoint.
//
// Threads: the navigation worker, under the navigator's word.
//
// A maneuver is not told twice in a breath: a stage is passed over in
// silence when a prompt already told of the maneuver (as the maneuver
// ahead, or as the "then ..." of the one before it) less than one and a
// half times the stage's distance ahead of it, and no maneuver is
// announced once the distance to it, less the lead travel, is 0 (the car
// would be at the junction before the prompt ends); the arrival is said at
// the destination as before.
//
// At a leg end in simulation the next route point's region map is opened;
// the switch is retried every 50 ms, but at most kLegEndSwitchTries times:
// a map that cannot be opened ends the simulated drive with
// NAVEV_REGION_OPEN_FAILED rather than holding the worker forever.
#pragma once

#include <cstdint>

#include "core/guide/maneuver_phrase.h"
#include "core/guide/voice_player.h"
#include "core/nav_records.h"

namespace guide {

inline constexpr float kArrivalMetres = 50.0f;
inline constexpr float kPanelHideMetres = 60.0f;
inline constexpr float kStepEnteredMetres = 10.0f;
inline constexpr float kLegEndNearMetres = 118.0f;
inline constexpr int32_t kAnnounceCatalogueLimit = 30000;
inline constexpr DWORD kLegEndSwitchPollMs = 50;
inline constexpr int32_t kLegEndSwitchTries = 100;  // five seconds
inline constexpr float kMetresPerSecondPerKmh = 0.2777778f;
inline constexpr float kLeadFreeFactor = 0.8333333f;
// A stage is covered by a prompt said less than this many times its
// distance ahead of the maneuver.
inline constexpr float kStageCoverFactor = 1.5f;

// What the schedule does to the modules around it; null entries do nothing
// (regionSwitch null counts as a switch that failed).
struct PromptHooks {
  void (*panel)(void* user, int32_t shown);
  void (*simArrive)(void* user);        // the simulated car on to the route's end, stopped there
  void (*closeRoute)(void* user);
  void (*nextLeg)(void* user);
  int32_t (*regionSwitch)(void* user);  // to the next route point's map; 1 opened
  void (*placeOnLeg)(void* user);       // the car on the current leg's first point
  void (*followReset)(void* user);
  void (*redraw)(void* user);
  void* user;
};

// One position's view of the route.
struct PromptState {
  RouteRecord* route;        // events, phrase, distance to the maneuver
  ManeuverEntry* maneuvers;  // four
  VoicePlayer* player;       // announceStage
  GuidePanelState* panel;
  float metresPerUnit;
  int32_t nextStep;          // step of the next maneuver
  int32_t lastStep;          // the leg's arrival step
  float drivenInStep;        // metres into the current step
  float stepToManeuver;      // metres from the step's start to the maneuver
  float remainingMetres;     // of the route
  bool lastLeg;
  bool sameMapRoute;         // start and destination in one map
  bool destinationMapCurrent;
  bool routeEndsHere;        // the route ends in the current map
  bool simulation;
  bool crossMapPlanning;
  bool replanned;
  int32_t catalogueCode;     // of the current map
  int32_t legEndSide;        // 0, 1 right, 3 left
  DistanceVoice voice;
  bool ordinalClips;
  PromptHooks hooks;
};

// Posts through the route record's event function (dropped without one).
void Guide_PostEvent(RouteRecord* route, int32_t code, intptr_t a, intptr_t b);

// Runs the schedule for one position.
void Guide_CheckPrompts(PromptState& s);

// Distance from the car to the maneuver minus the travel of the lead time
// (not below 0) into the route record; returns the distance itself.
float Guide_UpdateManeuverDistance(RouteRecord* route, float metresToManeuver, float speedKmh,
                                   float leadSeconds);

// The side of the leg end: 0 when it lies on the route's last point (3 map
// units), else 1 right and 3 left of the direction of travel at the end.
int32_t Guide_LegEndSide(const RouteResult& leg, MapPointF legEnd, float metresPerUnit);

}  // namespace guide
