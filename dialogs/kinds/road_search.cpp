#include "dialogs/kinds/road_search.h"

#include <cstring>
#include <string>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/kinds/road_crossings.h"
#include "dialogs/kinds/road_keyword.h"
#include "dialogs/kinds/road_rows.h"
#include "dialogs/lists/voice_picker.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "kit/code_page.h"

namespace {

constexpr DWORD kStopPollMs = 30;
constexpr int32_t kStopPolls = 50;
constexpr int32_t kSkippedClassBelow = 106;  // the country and province areas
constexpr int32_t kPointFirst = 300, kAreaFirst = 100, kRoadFirst = 200, kClassesPerKind = 50;
// A street's pieces lie within this of one another; two streets of one name
// this near are rare, and their area names would not tell them apart.
constexpr float kSameRoadMetres = 2000.0f;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }

// The count label's cadence: the more bytes the key has, the fewer results
// a search finds and the more often the label is drawn.
int32_t CountEvery(const char* key) {
  const size_t n = strnlen(key, 3);
  return n == 0 ? 40000 : n == 1 ? 10000 : n == 2 ? 5000 : 100;
}

// The class name of a layer class in the view's style, or "".
std::string ClassName(int32_t classCode) {
  const NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  const char* entry = g_dlg.api && view && view->mainView ? g_dlg.api->Api_ClassStyle(view->mainView, classCode) : nullptr;
  return entry ? std::string(entry, strnlen(entry, 12)) : std::string();
}

// The pinyin length of a name: one initial a character.
int32_t Characters(const char* name) {
  int32_t n = 0;
  for (size_t i = 0; name[i];) {
    i += Dlg_IsLeadByte(Dlg_CodePage(), static_cast<uint8_t>(name[i])) && name[i + 1] ? 2 : 1;
    ++n;
  }
  return n;
}

int32_t OnNameResult(void* user, const uint8_t*, const kit::ObjId* id, const char* name, float x, float y) {
  RoadQueryDialog* d = RoadQuery_Self();
  (void)user;
  if (!d || RoadQuery_Stopping(d) || MsgDlg_IsInputBusy()) return 0;
  if (!name || !name[0]) return 1;
  const int32_t layer = kit::ObjId_Class(id);
  if (layer < kSkippedClassBelow || !PlaceRegion_Takes(&d->region, x, y)) return 1;
  int32_t position = -1;
  const char* pinyin = g_dlg.search.pinyinKey;
  if (Dlg_PinyinCodePage() && pinyin[0] && !RoadQuery_IsCross2(d->code)) {
    char out[kit::kCodePageKey] = {};
    position = g_dlg.api ? g_dlg.api->Api_PinyinMatch(g_dlg.core->engine, pinyin, name, out) : -1;
    if (position < 0) return 1;
    if (d->exact && Characters(name) > position + static_cast<int32_t>(std::strlen(pinyin))) return 1;
  }
  if (d->crossing) {
    if (d->rowCount >= kRoadCrossingRows) return 0;
    RoadQuery_ExpandRoad(d, name, position);
    return 1;
  }
  if (layer >= kRoadFirst && layer < kRoadFirst + kClassesPerKind && !d->distanceOn &&
      ResultRows_FindSameRoad(name, x, y, d->sameRoadUnits, g_dlg.rows, d->rowCount) >= 0)
    return 1;  // another piece of a street already listed
  RoadQuery_AddRow(d, name, id, x, y, position);
  ++d->seen;
  if (d->seen % CountEvery(d->key) == 0) RoadQuery_RefreshCount(d, 1);
  return 1;
}

// The speech variants' callback: while the voice step collects its
// candidates every name found is a grammar line; afterwards as a typed
// search.
int32_t OnSearchResult(void* user, const uint8_t* region, const kit::ObjId* id, const char* name, float x, float y) {
  RoadQueryDialog* d = RoadQuery_Self();
  if (!d || !d->voice || d->voice->phase != 1) return OnNameResult(user, region, id, name, x, y);
  if (RoadQuery_Stopping(d) || MsgDlg_IsInputBusy() || d->voice->cancel) return 0;
  if (!name || !name[0] || kit::ObjId_Class(id) < kSkippedClassBelow || !PlaceRegion_Takes(&d->region, x, y))
    return 1;
  return VoicePicker_AddName(d->voice, name);
}

void SearchLayers(RoadQueryDialog* d, const char* filter, const WCHAR* pattern) {
  MapHandle map = Dlg_CurrentMap();
  if (!map || !g_dlg.api) return;
  MsgDlgHostContext* host = Host();
  const RoadQueryKind kind = RoadQuery_KindOf(d->code);
  auto run = [&](int32_t layer) {
    g_dlg.api->Api_KeywordSearch(map, nullptr, d->voice ? OnSearchResult : OnNameResult, &host->searchWord, pattern,
                                 layer);
  };
  auto halted = [&] { return RoadQuery_Stopping(d) || MsgDlg_IsInputBusy(); };
  if (kind == kRoadKindName && !d->crossing) {
    const bool all = !filter[0] || std::strcmp(filter, kRoadAllPoi) == 0;
    for (int32_t i = 0; i < kClassesPerKind && !halted(); ++i)
      if (all || RoadQuery_FilterTakes(filter, ClassName(kPointFirst + i).c_str(), true)) run(kPointFirst + i);
    for (int32_t i = 0; i < kClassesPerKind && !halted() && !d->distanceOn; ++i)
      if (!filter[0] || RoadQuery_FilterTakes(filter, ClassName(kAreaFirst + i).c_str(), false)) run(kAreaFirst + i);
  }
  if (d->distanceOn) return;
  for (int32_t i = 0; i < kClassesPerKind && !halted(); ++i)
    if (!filter[0] || RoadQuery_FilterTakes(filter, ClassName(kRoadFirst + i).c_str(), false))
      run(kRoadFirst + i);
}

}  // namespace

int32_t RoadQuery_SearchAll(RoadQueryDialog* d, int32_t category, const WCHAR* text, int32_t clear) {
  if (d->busy) return 0;
  const RoadQueryKind kind = RoadQuery_KindOf(d->code);
  const TextTable& table = kind == kRoadKindName ? g_dlg.txIndex : g_dlg.txRoads;
  char filter[kTextTableField] = {};
  if (kind == kRoadKindName) {
    if (category < 0 || category >= table.count) return 0;
    Dlg_CopyText(filter, sizeof filter, table.rows[category].value, kTextTableField);
  } else if (table.count > 0) {
    Dlg_CopyText(filter, sizeof filter, table.rows[0].value, kTextTableField);
  }
  WCHAR typed[kRoadEditChars + 1] = {};
  if (text) {
    for (size_t i = 0; text[i] && i < kRoadEditChars; ++i) typed[i] = text[i];
  } else {
    EditCtl_GetTextWide(d->edit, typed, kRoadEditChars);
  }
  d->busy = 1;
  if (clear) RoadQuery_ClearRows(d);
  d->doneCount = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  RoadQuery_RefreshCount(d, 0);
  d->crossing = 0;
  MapHandle map = Dlg_CurrentMap();
  d->sameRoadUnits = map && g_dlg.api ? g_dlg.api->Geo_MetresToMapUnits(map, kSameRoadMetres) : 0.0f;
  PlaceRegion_Begin(&d->region, map, PlaceRegion_CurrentKey());
  WCHAR pattern[2 * kRoadEditChars + 2] = {};
  RoadQuery_PrepareKeyword(d, typed, pattern, sizeof pattern / sizeof pattern[0]);
  MsgDlg_OpenImeState();
  // A crossing with no road before it ("+B") and no pinyin key searches
  // nothing: its empty road would match every road of the map, each then
  // expanded into its crossings.
  if (!(d->crossing && !d->key[0] && !g_dlg.search.pinyinKey[0])) SearchLayers(d, filter, pattern);
  d->crossing = 0;
  const bool typing = MsgDlg_IsInputBusy();
  // A search neither cut short by typing nor stopped ran to its end.
  const bool ran = !typing && !RoadQuery_Stopping(d);
  if (!typing) {
    RoadQuery_SyncList(d);
    if (d->rowCount > 0 && g_dlg.api) g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
  }
  MsgDlg_CloseImeState();
  RoadQuery_RefreshCount(d, 0);
  if (ran && d->rowCount == 0) CommonSkin_ShowNoResults();
  d->busy = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  return 1;
}

void RoadQuery_StopSearch(RoadQueryDialog* d) {
  d->stopCounter = 1;
  MsgDlg_CancelSearch();
  for (int32_t i = 0; i < kStopPolls && d->busy; ++i) {
    d->request = 0;
    Sleep(kStopPollMs);
  }
  d->stopCounter = 0;
}

void RoadQuery_RestartSearch(RoadQueryDialog* d) {
  if (d->restarting) return;
  d->restarting = 1;
  MsgDlg_CancelSearch();
  d->request = d->voice ? kRoadRequestVoice : kRoadRequestSearch;
  d->restarting = 0;
}
