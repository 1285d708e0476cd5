// Prompt tables and spoken distances by road situation.
#include "core/guide/prompt_tables.h"

#include <cstdlib>
#include <cstring>

#include "core/guide/road_kind.h"
#include "kit/zeroed.h"

namespace guide {
namespace {

// Rows follow the numbers Guide_PromptGroup returns, so the two must change together: row 1 is the
// highway, row 3 the roundabout, row 6 every situation no other row covers. The zeros in row 3
// leave a roundabout with a far distance only.
constexpr float kDefaultMiles[kPromptGroups][4] = {
    {0.6f, 0.31f, 0.068f, 610},      {1.01f, 0.6f, 0.068f, 810},
    {0.6f, 0.3f, 0.068f, 510},       {0.056818f, 0, 0, 610},
    {0.5f, 0.113636f, 0.068f, 410},  {0.6f, 0.113636f, 0.068f, 410},
    {0.189394f, 0.113636f, 0.056818f, 310}};
// Not a conversion of the miles table: group 0 far is 1100 here, while 0.6 miles at 1602.3 gives
// about 961.
constexpr float kDefaultMetres[kPromptGroups][4] = {
    {1100, 610, 110, 610}, {2100, 1100, 110, 810}, {1100, 610, 110, 510}, {110, 0, 0, 610},
    {810, 210, 110, 410},  {1100, 210, 110, 410},  {410, 210, 110, 310}};

}  // namespace

PromptTables* PromptTables_Create(NavContext* nav) {
  auto* t = kit::Zeroed<PromptTables>();
  if (!t) return nullptr;
  t->nav = nav;
  PromptTables_SetDefaults(t);
  return t;
}

void PromptTables_Destroy(PromptTables* tables) { std::free(tables); }

void PromptTables_SetDefaults(PromptTables* t) {
  std::memcpy(t->miles, kDefaultMiles, sizeof t->miles);
  std::memcpy(t->metres, kDefaultMetres, sizeof t->metres);
}

bool PromptTables_AreDefaults(const PromptTables* t) {
  return std::memcmp(t->miles, kDefaultMiles, sizeof t->miles) == 0 &&
         std::memcmp(t->metres, kDefaultMetres, sizeof t->metres) == 0;
}

// The road driven decides first, and the maneuver's road counts only when the driven kind has no
// group of its own. Highway to bridge is group 1, ordinary to highway group 5.
int32_t Guide_PromptGroup(int32_t driven, int32_t maneuver) {
  switch (driven) {
    case kRoadHighway: return 1;
    case kRoadElevated:
    case kRoadFast: return 0;
    case kRoadBridge: return 2;
    case kRoadRoundabout: return 3;
    default: break;
  }
  if (maneuver == kRoadHighway) return 5;
  if (maneuver == kRoadElevated || maneuver == kRoadFast) return 4;
  return 6;
}

void Guide_PromptDistances(const PromptTables* t, int32_t unitMode, float out[3], int32_t driven,
                           int32_t maneuver) {
  const int32_t g = Guide_PromptGroup(driven, maneuver);
  for (int i = 0; i < 3; ++i)
    out[i] = unitMode == 1 ? t->miles[g][i] * kPromptMetresPerMile : t->metres[g][i];
}

// Gives the same numbers as the fourth column of the default tables, but from constants, so
// writing the tables does not change it. The road before the maneuver outranks the one after.
float Guide_AnnounceDistance(int32_t before, int32_t after) {
  switch (before) {
    case kRoadHighway: return 810;
    case kRoadElevated:
    case kRoadFast:
    case kRoadRoundabout: return 610;
    case kRoadBridge: return 510;
    default: break;
  }
  if (after == kRoadHighway || after == kRoadElevated || after == kRoadFast) return 410;
  return 310;
}

}  // namespace guide
