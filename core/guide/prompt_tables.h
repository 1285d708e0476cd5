// Prompt tables: the three distances at which a maneuver is announced (far,
// middle, near) for seven road situations, in a miles table and a metres
// table that control requests read and write, and the reach within which a
// following junction joins the maneuver list.
//
// Threads: the navigation worker reads them; control requests write them
// under the navigator's word.
#pragma once

#include <cstdint>

struct NavContext;

namespace guide {

inline constexpr int kPromptGroups = 7;
// Metres in a mile as the prompts count them (not 1,609.344).
inline constexpr float kPromptMetresPerMile = 1602.3f;

struct PromptTables {
  NavContext* nav;
  float miles[kPromptGroups][4];   // far, middle, near, a fourth value nothing reads
  float metres[kPromptGroups][4];
};

// Zero-filled, then the defaults; null when memory runs out.
PromptTables* PromptTables_Create(NavContext* nav);
void PromptTables_Destroy(PromptTables* tables);
void PromptTables_SetDefaults(PromptTables* tables);
// True when both tables still hold the defaults.
bool PromptTables_AreDefaults(const PromptTables* tables);

// The table group of a situation: the road driven, else the road entered.
int32_t Guide_PromptGroup(int32_t drivenKind, int32_t maneuverKind);
// The three spoken distances in metres (unit mode 1: the miles table,
// converted at kPromptMetresPerMile).
void Guide_PromptDistances(const PromptTables* tables, int32_t unitMode, float out[3],
                           int32_t drivenKind, int32_t maneuverKind);
// Metres within which a junction after a maneuver joins it, by the road
// kinds before and after the maneuver.
float Guide_AnnounceDistance(int32_t kindBefore, int32_t kindAfter);

}  // namespace guide
