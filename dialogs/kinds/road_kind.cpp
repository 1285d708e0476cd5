#include "dialogs/kinds/road_kind.h"

#include <cstring>
#include <string_view>

#include "dialogs/msgdlg_api.h"

bool RoadQuery_IsCross2(int32_t code) { return code == MSGDLG_ROAD_CROSS2 || code == 10289; }
bool RoadQuery_IsCross1(int32_t code) { return code == MSGDLG_ROAD_CROSS || code == 10288; }

RoadQueryKind RoadQuery_KindOf(int32_t code) {
  if (code == MSGDLG_ROAD || code == 285 || code == 10274 || code == 10284) return kRoadKindRoad;
  if (RoadQuery_IsCross1(code)) return kRoadKindCross1;
  if (RoadQuery_IsCross2(code)) return kRoadKindCross2;
  if ((code >= MSGDLG_NAME_FIRST && code <= MSGDLG_NAME_LAST) || (code >= 10145 && code <= 10273))
    return kRoadKindName;
  return kRoadKindNone;
}

bool RoadQuery_FilterTakes(const char* filter, const char* className, bool allPoi) {
  if (!filter || !filter[0]) return true;
  if (allPoi && std::strcmp(filter, kRoadAllPoi) == 0) return true;
  if (!className || !className[0]) return false;
  const char* start = filter;
  for (;;) {
    const char* comma = std::strchr(start, ',');
    const size_t n = comma ? static_cast<size_t>(comma - start) : std::strlen(start);
    // An empty field (between two commas, or after the final comma every
    // value of our skins' tables ends with) matches no class. Were it to
    // match every class, as an empty string is found in any name, each
    // category ("餐饮,food,") would list the places of every class.
    if (n > 0 && std::string_view(className).find(std::string_view(start, n)) != std::string_view::npos) return true;
    if (!comma) return false;
    start = comma + 1;
  }
}
