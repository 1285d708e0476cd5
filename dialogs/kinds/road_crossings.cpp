#include "dialogs/kinds/road_crossings.h"

#include <cstring>

#include "dialogs/form/ime_link.h"
#include "dialogs/kinds/road_rows.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "kit/code_page.h"

namespace {

constexpr int32_t kCrossingParts = 8;

// The crossing text holds up to eight parts cut at "%" (a leading "%"
// leaves the first empty); the core's keyword matcher wants each of them in
// the normalised name, in order, so "a%c" finds "abc".
bool CrossingMatches(const char* name, const char* crossText) {
  MapHandle map = Dlg_CurrentMap();
  if (!map || !g_dlg.api) return false;
  char text[sizeof RoadQueryDialog::crossText];
  Dlg_CopyText(text, sizeof text, crossText, sizeof text);
  const char* parts[kCrossingParts] = {text};
  int32_t count = 1;
  for (char* p = text; *p; ++p) {
    if (*p != '%') continue;
    *p = '\0';
    if (count == kCrossingParts) break;
    parts[count++] = p + 1;
  }
  char normal[kit::kCodePageKey];
  Text_Normalize(name, normal);
  return g_dlg.api->Api_MatchKeywords(map, count, parts, normal, static_cast<int32_t>(std::strlen(normal))) > 0;
}

// A crossing of the road being expanded: its name looked up by id, kept
// when it matches the crossing text, as "road + crossing".
int32_t OnCrossing(int32_t, void* record) {
  RoadQueryDialog* d = RoadQuery_Self();
  auto* hit = static_cast<CrossroadHit*>(record);
  if (!d || !hit || RoadQuery_Stopping(d) || MsgDlg_IsInputBusy() || d->rowCount >= kRoadCrossingRows) return 0;
  const NavViewState* view = g_dlg.shared->view;
  if (!view->mainView || !g_dlg.api) return 0;
  const FoundFeature* f = g_dlg.api->Api_FindFeatureByName(view->mainView, &hit->crossing, 0, 0);
  if (!f || !f->id) return 1;
  char name[kFoundNameBytes + 1] = {};
  Dlg_CopyText(name, sizeof name, f->name, kFoundNameBytes);
  if (!name[0] || std::strncmp(name, d->roadName, sizeof d->roadName) == 0) return 1;
  if (d->crossText[0]) {
    const char* pinyin = Dlg_PinyinCodePage() && g_dlg.search.crossPinyinKey[0] ? g_dlg.search.crossPinyinKey : nullptr;
    if (pinyin ? Text_MatchIndex(name, pinyin, d->crossText) < 0 : !CrossingMatches(name, d->crossText)) return 1;
  }
  RoadQuery_AddCrossingRow(d, name, static_cast<int32_t>(hit->crossing), hit->x, hit->y, d->roadPosition);
  return 1;
}

}  // namespace

void RoadQuery_ExpandRoad(RoadQueryDialog* d, const char* name, int32_t position) {
  for (int32_t i = 0; i < d->doneCount; ++i)
    if (std::strncmp(d->done[i], name, sizeof d->done[i]) == 0) return;
  if (d->doneCount < kRoadDoneRoads) Dlg_CopyText(d->done[d->doneCount++], sizeof d->done[0], name, 64);
  Dlg_CopyText(d->roadName, sizeof d->roadName, name, 64);
  d->roadPosition = position;
  MapHandle map = Dlg_CurrentMap();
  if (!map || !g_dlg.api) return;
  SearchRequest request{};
  request.callback = OnCrossing;
  request.map = map;
  request.user = d;
  std::memset(request.crossing.category, kCategoryAny, sizeof request.crossing.category);
  Dlg_CopyText(request.crossing.roadName, sizeof request.crossing.roadName, name, kSearchRoadNameBytes - 1);
  g_dlg.api->Api_QueryMessage(kQueryCrossroads, &request);
}
