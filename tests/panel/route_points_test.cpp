// What the road-name bar says after "Go here" when no route came of it: a
// start is missing while the navigator has neither a fix nor a start, and
// otherwise no route reaches the destination; in the map's language, and
// gone once a start is set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panel/view/route_points.h"
#include "tests/panel/panel_rig.h"

namespace {

using paneltest::PanelRig;

std::string g_said;

void SetPair(MapEngine*, const char* current, const char*) { g_said = current; }
void GetPair(MapEngine*, char* current, char* next) {
  std::strcpy(current, g_said.c_str());
  next[0] = '\0';
}

struct Case {
  const char* name;
  char fix;        // the GPS record's status
  int32_t codePage;
  const char* said;
};

TEST(RoutePointsBar, GoHereWithoutARouteSaysWhy) {
  const Case cases[] = {
      {"no fix, no start", 'V', 1252, kNoStartText},
      {"no fix, no start, Chinese map", 'V', 936, kNoStartGbk},
      {"a fix", 'A', 1252, kNoRouteText},
      {"a fix, Chinese map", 'A', 936, kNoRouteGbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig rig;
    rig.WriteSkin();
    rig.api()->Api_SetNamePair = SetPair;
    rig.api()->Api_GetNamePair = GetPair;
    rig.core()->gps->status = c.fix;
    rig.core()->draw->codePage = c.codePage;
    ASSERT_TRUE(rig.Load());
    g_said.clear();
    rig.ops()->Oprt_SetDestName(1.52f, 42.51f, "Escaldes");
    EXPECT_EQ(g_said, c.said);
    // A start set: the words go.
    Oprt_ForgetNoStart();
    EXPECT_EQ(g_said, "");
  }
}

}  // namespace
