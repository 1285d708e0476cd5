#include "dialogs/kinds/road_rows.h"

#include <algorithm>

#include "dialogs/form/common_skin.h"
#include "dialogs/records/result_rows.h"

namespace {

constexpr int32_t kNameBytes = 30;                  // of a row's name
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;  // 258

}  // namespace

void RoadQuery_RefreshCount(RoadQueryDialog* d, int32_t every) {
  if (d->rowCount >= kResultRowsKept) {
    CommonSkin_UpdateCount(every, -1, d->rowCount);
    return;
  }
  const int32_t sel = g_dlg.api && d->rowCount > 0 ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  CommonSkin_UpdateCount(every, sel < 0 ? 0 : sel, d->rowCount);
}

void RoadQuery_SetListLine(RoadQueryDialog* d, int32_t at) {
  if (!g_dlg.api) return;
  if (at < g_dlg.api->ListCtl_GetCount(&d->list.list) || at == g_dlg.api->ListCtl_GetCount(&d->list.list))
    g_dlg.api->ListCtl_Insert(&d->list.list, at, g_dlg.rows[at].text);
}

// The list holds exactly the kept rows, in row order.
void RoadQuery_SyncList(RoadQueryDialog* d) {
  if (!g_dlg.api) return;
  kit::ListCtl* list = &d->list.list;
  const int32_t sel = g_dlg.api->ListCtl_GetSel(list);
  g_dlg.api->ListCtl_Clear(list);
  for (int32_t i = 0; i < d->rowCount; ++i) g_dlg.api->ListCtl_Add(list, g_dlg.rows[i].text);
  if (sel >= 0) g_dlg.api->ListCtl_SetSel(list, std::min(sel, d->rowCount - 1));
}

int32_t RoadQuery_AddRow(RoadQueryDialog* d, const char* name, const kit::ObjId* id, float x, float y, int32_t position) {
  if (d->rowCount >= kRowsHeld) return -1;
  const int32_t extra = id ? static_cast<int32_t>(*id) : -1;
  int32_t at;
  if (d->distanceOn) {
    at = ResultRows_InsertByDistance(nullptr, name, &extra, x, y, &d->rowCount, g_dlg.rows);
  } else if (d->key[0]) {
    int32_t length = -1;
    at = ResultRows_InsertByMatch(nullptr, name, d->key, &position, &length, &extra, x, y, &d->rowCount, g_dlg.rows);
  } else {
    at = d->rowCount;
    ResultRows_SetPlain(&g_dlg.rows[at], name, kNameBytes, extra, x, y);
  }
  if (at < kResultRowsKept) RoadQuery_SetListLine(d, at);
  if (d->rowCount < kResultRowsKept) ++d->rowCount;
  return at;
}

void RoadQuery_ClearRows(RoadQueryDialog* d) {
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  d->seen = 0;
}
