// The kinds of the road and name queries: which query a code opens (the
// road query 275 and 285, the crossing query's two steps 289 and 290, the
// name query 146 + n of a category; their speech variants 10000 higher,
// less one for the name queries), and which layer classes a query's class
// filter (its row of "TxIndex" or "RoavelMsgDlg_TxRoads") takes.
//
// Threads: any; pure functions.
#pragma once

#include <cstdint>

inline constexpr char kRoadAllPoi[] = "All POI";  // a filter taking every point class

enum RoadQueryKind : int32_t { kRoadKindRoad, kRoadKindCross1, kRoadKindCross2, kRoadKindName, kRoadKindNone };
RoadQueryKind RoadQuery_KindOf(int32_t code);
// The crossing query's first step (the road) and second (a road crossing it).
bool RoadQuery_IsCross1(int32_t code);
bool RoadQuery_IsCross2(int32_t code);
// 1 when a word of the comma-separated filter occurs in the class name, or
// the filter is empty (or "All POI" when `allPoi`). An empty word (a final
// comma, two commas) takes no class.
bool RoadQuery_FilterTakes(const char* filter, const char* className, bool allPoi);
