// Maneuver phrases from the maneuver records.
#include "core/guide/maneuver_phrase.h"

#include "core/guide/clip_list.h"
#include "core/guide/road_kind.h"
#include "kit/saturate.h"

namespace guide {
namespace {

bool Told(const ManeuverEntry& r) { return r.valid == 1 && r.routeStep >= 0; }

}  // namespace

bool Voice_PhraseTellsSecond(const ManeuverEntry e[4]) {
  return Told(e[0]) && Told(e[1]) &&
         e[0].maneuverDistance <= e[0].spokenDistances[1] + kSecondManeuverSlackMetres;
}

int32_t Voice_ManeuverPhrase(const DistanceVoice& voice, bool ordinalClips,
                             const ManeuverEntry e[4], char* out, size_t capacity) {
  ClipList list(out, capacity);
  for (int i = 0; i < 2; ++i) {
    const ManeuverEntry& r = e[i];
    if (!Told(r)) break;
    if (i == 1) list.Add("Hou");
    // The exit's ordinal only when the exits were counted (a map without
    // junction arms leaves the count 0: "the 0th exit" is said as the way
    // out instead).
    if (i == 1 && ordinalClips && e[0].roadKind == kRoadRoundabout &&
        r.roadKind == -kRoadRoundabout && r.turnClass >= 1) {
      list.Add("zw%dth%d", r.turnClass, kRoadRoundabout);
    } else {
      char distance[256];
      Voice_DistancePhrase(voice, kit::TruncI32(r.maneuverDistance), distance, sizeof distance);
      // The distance's names, one by one, so each is whole or left out.
      for (const char* p = distance; *p;) {
        const char* q = p;
        while (*q && *q != '`') ++q;
        list.Add("%.*s", static_cast<int>(q - p), p);
        p = *q ? q + 1 : q;
      }
      if (r.roadKind != kRoadRoundabout && r.roadKind != -kRoadRoundabout &&
          (r.turnClass != 2 || r.roadKind == 0))
        list.Add("zw%d", r.turnClass);
    }
    if (r.roadKind >= 2)
      list.Add("UpRoad%d", r.roadKind);
    else if (r.roadKind <= -2)
      list.Add("DownRoad%d", -r.roadKind);
    else if (r.turnClass == 2)
      list.Add("zw2");
    if (i == 0 && !Voice_PhraseTellsSecond(e)) break;
  }
  return list.dropped();
}

}  // namespace guide
