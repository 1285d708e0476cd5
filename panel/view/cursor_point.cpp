/*
 * Stores the cursor's screen point and, on request, gathers up to five ids under it: points of
 * interest first, then one road, then areas in the slots left. PanelState::lookingUp guards the
 * look-up against re-entry, and lookupWord stays 0 until the look-up has finished.
 */
#include "panel/view/cursor_point.h"

#include "kit/obj_id.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"

namespace {

constexpr int32_t kPoiPicks = 3;
constexpr int32_t kNamesMax = 5;
constexpr int32_t kNameBytes = 128;
constexpr int32_t kLookupDone = 32;

}  // namespace

int32_t Oprt_SetCursorPoint(int32_t flag, int32_t x, int32_t y) {
  PanelState* p = Panel();
  if (!p || !p->core) return 0;
  p->core->display->cursorScreen = POINT{x, y};
  if (flag == 1) Oprt_LookUpCursorNames(x, y);
  return 1;
}

void Oprt_LookUpCursorNames(int32_t x, int32_t y) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !p->core || !view || !Panel_CurrentMap()) return;
  if (p->lookingUp) return;
  // The flag is cleared on the last line, so a return added in between would block later look-ups.
  p->lookingUp = 1;
  BaseApiTable* api = p->api;
  DisplayBlock* d = p->core->display;
  d->nameCount = 0;
  d->lookupWord = 0;
  float mx = 0, my = 0;
  if (api->MapView_ScreenToMapPt) api->MapView_ScreenToMapPt(view, x, y, &mx, &my);
  kit::ObjId ids[kNamesMax] = {};
  int32_t count = 0;
  if (api->MapView_PickPois) {
    const int32_t n = api->MapView_PickPois(view, x, y, kPoiPicks, ids);
    // Clamps the answer to the slots offered: -1 becomes 0 and 7 becomes 3.
    count = n < 0 ? 0 : n > kPoiPicks ? kPoiPicks : n;
  }
  if (api->MapView_PickRoad && count < kNamesMax) {
    float rx = 0, ry = 0;
    if (api->MapView_PickRoad(view, x, y, &ids[count], &rx, &ry) > 0) ++count;
  }
  if (api->MapView_PickAreas && count < kNamesMax) {
    const int32_t n = api->MapView_PickAreas(view, x, y, kNamesMax - count, &ids[count]);
    if (n > 0) count += n > kNamesMax - count ? kNamesMax - count : n;
  }
  if (api->MapView_ScreenToLonLat) api->MapView_ScreenToLonLat(view, x, y, &d->cursorLon, &d->cursorLat);
  char(*names)[kNameBytes] = reinterpret_cast<char(*)[kNameBytes]>(d->selection);
  for (int32_t i = 0; i < count && api->Api_FindFeatureByName; ++i) {
    const FoundFeature* found = api->Api_FindFeatureByName(view, &ids[i], 0, 0);
    // nameCount counts filled rows, not ids, so a skipped id leaves no gap.
    if (!found || !found->name[0] || d->nameCount >= kNamesMax) continue;
    Text_Copy(names[d->nameCount], kNameBytes, found->name);
    ++d->nameCount;
  }
  d->lookupWord = kLookupDone;
  p->lookingUp = 0;
}
