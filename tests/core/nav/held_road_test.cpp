// The held road match as the shell's road-name line and speed check read it
// through control request 88: the road's own name, the road beyond its
// junction ahead when it is named otherwise, and the road's layer class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/api/control_requests.h"
#include "core/nav/held_road.h"
#include "core/route/road_match.h"
#include "kit/obj_id.h"
#include "tests/core/nav/nav_map_support.h"

namespace {

using navmap::NavOnMap;

HeldRoadNames Read(NavContext* nav) {
  HeldRoadNames held;
  std::memset(&held, 0x5A, sizeof held);  // every byte written
  EXPECT_EQ(BaseApi_Control(88, nav, nullptr, &held, 0), 0);
  return held;
}

TEST(HeldRoad, TheNamesAndClassOfTheRoadTheCarWasPutOn) {
  NavOnMap f(routetest::Grid16().package);
  const MapPointF at = routetest::Grid16At(2, 3, 40, 4);  // on H3 Street, east of V2 Avenue
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), at.x, at.y, 50, 40, 1.5708f, nullptr);
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* what;
    bool held;
    const char* ahead;
    bool mapGone;
    std::string name, next;
    bool hasClass;
  } cases[] = {
      {"no held match: nothing", false, "", false, "", "", false},
      {"the road's own name and class", true, "", false, "H3 Street", "", true},
      {"the road beyond, named otherwise", true, "V5 Avenue", false, "H3 Street", "V5 Avenue", true},
      {"the same road beyond: no next name", true, "H3 Street", false, "H3 Street", "", true},
      {"a full-length name beyond stays terminated", true, "0123456789012345678901234567890123", false,
       "H3 Street", "0123456789012345678901234567890", true},
      {"its map closed: nothing read from it", true, "V5 Avenue", true, "", "", false},
  };
  const MapHandle map = m->matchMap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.nav()->heldMatch = c.held ? m : nullptr;
    std::memset(m->aheadName, 0, sizeof m->aheadName);
    std::memcpy(m->aheadName, c.ahead, std::min(std::strlen(c.ahead), sizeof m->aheadName));
    m->matchMap = c.mapGone ? nullptr : map;
    const HeldRoadNames held = Read(f.nav());
    EXPECT_EQ(std::string(held.name), c.name);
    EXPECT_EQ(std::string(held.next), c.next);
    EXPECT_EQ(held.roadClass, c.hasClass ? kit::ObjId_Class(&m->roadId) : -1);
    if (c.hasClass) { EXPECT_GE(held.roadClass, 100); }
  }
  m->matchMap = map;
  f.nav()->heldMatch = nullptr;
  Nav_HeldRoadNames(f.nav(), nullptr);  // no record: nothing written
}

}  // namespace
