/*
 * Flattens the held road match into a fixed record of two names and a class, writing the empty
 * answer first so that each early return leaves valid contents.
 */
#include "core/nav/held_road.h"

#include <cstring>

#include "core/map/map_table.h"
#include "core/route/road_match.h"
#include "kit/obj_id.h"

void Nav_HeldRoadNames(const NavContext* nav, HeldRoadNames* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->roadClass = -1;
  const RoadMatch* match = nav ? nav->heldMatch : nullptr;
  // The name lies in the map's data: a closed map has none.
  if (!match || !MapHandle_Context(match->matchMap)) return;
  RoadMatch_Name(match, out->name, sizeof out->name);
  static_assert(sizeof out->next >= sizeof match->aheadName);
  const size_t ahead = strnlen(match->aheadName, sizeof match->aheadName);
  // A next name equal to the road's own is left out; the memset supplies the zero after the copied
  // bytes.
  if (ahead && std::strncmp(match->aheadName, out->name, sizeof out->name) != 0)
    std::memcpy(out->next, match->aheadName, ahead < sizeof out->next ? ahead : sizeof out->next - 1);
  out->roadClass = kit::ObjId_Class(&match->roadId);
}
