// The maneuver phrase: what is said of the next one or two maneuvers, as a
// clip list ("3`100`Meter`zw1`" for "in 300 metres turn right", "Hou`" and
// the second maneuver when it follows closely, a roundabout's exit by its
// ordinal clip).
//
// Threads: the navigation worker, under the navigator's word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/guide/spoken_distance.h"
#include "core/nav_records.h"

namespace guide {

inline constexpr float kSecondManeuverSlackMetres = 50.0f;

// Builds the phrase of the first (and possibly the second) record into
// `out` (capacity bytes, the route record's 256). `ordinalClips`: the voice
// package has the roundabout-exit clips. Returns the names that did not
// fit (0 normally).
int32_t Voice_ManeuverPhrase(const DistanceVoice& voice, bool ordinalClips,
                             const ManeuverEntry entries[4], char* out, size_t capacity);

// Whether the phrase goes on to the second record ("then ..."): it is a
// maneuver and the first lies within its middle spoken distance and a
// little more.
bool Voice_PhraseTellsSecond(const ManeuverEntry entries[4]);

}  // namespace guide
