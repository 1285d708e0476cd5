// A drive along a planned route as the navigator guides it, without a GPS:
// the car moves along the leg's polyline at a steady speed, tick by tick;
// at each position the maneuvers ahead are filled, the distance to the next
// one is kept, the prompt schedule runs, what it announces is played from
// the voice package through wave output (so the sound sink holds the whole
// drive's speech), and the speed cameras of the region map are checked with
// the car's course. Also the maneuvers of a whole route, one list, for
// comparing with other routers' turn instructions.
//
// Runs on the caller's thread in the platform's virtual clock, so a drive
// of an hour plays its prompts in moments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/guide/spoken_distance.h"
#include "core/map/map_engine.h"
#include "core/nav_records.h"

namespace guidedrive {

struct DriveOptions {
  double speedKmh = 50;
  double tickSeconds = 1;
  double leadSeconds = 3.0;       // the prompt lead time
  std::string voiceFolder;        // device folder with ROAVEL_SND.PKG, ending in '\'; empty: silent
  std::string cameraFolder;       // device folder with ROAVEL_PLM_A_2.PKG; empty: no cameras
  std::string regionName;         // the region map's catalogue name, for its camera table
  int32_t unitMode = 0;           // 1 miles and feet
  int32_t voiceVariant = 0;       // 86001 split counting, 0 ...
  int32_t codePage = 936;
};

// One thing said.
struct Prompt {
  double seconds = 0;      // since the start
  double along = 0;        // metres driven
  double toManeuver = 0;   // the route record's distance to the maneuver
  int32_t code = 0;        // NavEvent: 16 maneuver, 14 destination, 15 waypoint, 17 camera
  int32_t stage = 0;       // the announcement stage after it (3 far, 2 middle, -1 near)
  int32_t step = -1;       // the maneuver's step
  std::string clips;       // the clip list played
  uint32_t frames = 0;     // sample frames played for it
};

struct Alert {
  double seconds = 0, along = 0;
  intptr_t a = 0, b = 0;   // NAVEV_ALERT's: 101/102 and value x 65536 + 1, or 0 when cleared
  int32_t camera = -1;
};

struct DriveResult {
  std::vector<Prompt> prompts;
  std::vector<Alert> alerts;
  double metres = 0;
  uint64_t framesPlayed = 0;  // the sum of what the prompts played
  int32_t cameraTable = 0;    // 0 none, 1 older form, 2 versioned form
};

DriveResult Drive(const RouteResult& leg, MapHandle map, const DriveOptions& options);

// The clip list the shell plays for a NavEvent of the guidance: a
// maneuver's phrase (the route record's), the distance and the destination
// or waypoint ahead (at the end, on which side), a camera's alert or its
// all-clear. Empty for the other events.
std::string PromptClips(const guide::DistanceVoice& voice, int32_t code, intptr_t a, intptr_t b,
                        const char* maneuverPhrase);

// A maneuver of the route.
struct RouteManeuver {
  int32_t step = -1;
  int32_t turnClass = 2;
  int32_t roadKind = 1;
  float angleIn = 0, angleOut = 0;
  double lon = 0, lat = 0;  // the junction
  std::string road;         // the road taken, in the map code page
};

// Every maneuver along the leg, in order, as guidance reports them.
std::vector<RouteManeuver> RouteManeuvers(const RouteResult& leg, MapHandle map);

// Every junction of the leg (the end of each step but the last two) as the
// classification sees it alone: its turn class, turn (180 straight on, less
// to the right) and bearings.
struct Junction {
  int32_t step = -1;
  int32_t turnClass = 2;
  float turn = 180;
  float angleIn = 0, angleOut = 0;
  double lon = 0, lat = 0;
  double along = 0;  // metres from the start
};
std::vector<Junction> RouteJunctions(const RouteResult& leg, MapHandle map);

}  // namespace guidedrive
