/*
 * Runs the name, road and crossing queries of one dialog object, which the callbacks reach through
 * g_dlg.objects. Typing, the distance toggle and opening the dialog only note a request; the timer
 * step takes it, turns the edit's text into a core pattern and comparison keys, and searches layer
 * after layer. Each hit comes back through a callback that filters it and puts it into both
 * g_dlg.rows and the list control, whose indexes must agree. A pending request or a raised stop
 * counter makes the callbacks give up, so a newer request cuts a running search short.
 */
#include "dialogs/road_query.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/common_skin.h"
#include "dialogs/dialog_form.h"
#include "dialogs/dialog_paint.h"
#include "dialogs/dialog_switch.h"
#include "dialogs/dialog_text.h"
#include "dialogs/edit_ctl.h"
#include "dialogs/list_dialog.h"
#include "dialogs/place_choice.h"
#include "dialogs/result_rows.h"
#include "dialogs/skin_button.h"
#include "dialogs/skin_layout.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

constexpr DWORD kOpenMs = 200;
constexpr DWORD kStopPollMs = 30;
constexpr int32_t kStopPolls = 50;
constexpr int32_t kEditChars = 63;         // the search reads at most 62 characters
constexpr int32_t kTypedBytesMax = 31;     // the edit holds at most 30 bytes
constexpr int32_t kNameBytes = 30;         // of a row's name
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;  // 258
constexpr int32_t kSavedRoadBytes = 63;
constexpr int32_t kRecentNameBytes = 29;
constexpr int32_t kSkippedClassBelow = 106;  // the country and province areas
// Each kind covers 50 classes from its first: areas 100 to 149, roads 200 to 249, points 300 to
// 349.
constexpr int32_t kPointFirst = 300, kAreaFirst = 100, kRoadFirst = 200, kClassesPerKind = 50;
constexpr int32_t kCodePagePinyin = 952;
constexpr WCHAR kWideLimit = 0x100;
constexpr char kAllPoi[] = "All POI";
constexpr char kDistToggle[] = "RoavelMsgDlgChk_Dist";
constexpr char kDistColumn[] = "RoavelMsgDlgLst_Dist";
constexpr char kNameLayout[] = "RoavelQueryName";
constexpr char kRoadLayout[] = "RoavelQueryRoad";
constexpr char kSpeechLayoutPrefix[] = "RoavelQueryEsr";
constexpr int32_t kSpeechRoadFirst = 10274;  // 10274, 10284, 10288, 10289: speech variants always
constexpr int32_t kCrossRefreshEvery = 10;
constexpr int32_t kRequestSearch = 1, kRequestVoice = 3;
// A street's pieces lie within this of one another; two streets of one name
// this near are rare, and their area names would not tell them apart.
constexpr float kSameRoadMetres = 2000.0f;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
RoadQueryDialog* Self() { return static_cast<RoadQueryDialog*>(g_dlg.objects[kKindRoadName]); }
// Gives null unless a map slot exists and is filled, so callers need one test only.
MapHandle CurrentMap() {
  const MapCatalog* c = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  return c && c->currentMap && *c->currentMap ? c->currentMap : nullptr;
}
bool DoubleByte() {
  const int32_t cp = Dlg_CodePage();
  return cp == kit::kCodePageGbk || cp == kCodePagePinyin;
}

bool EditFocused(RoadQueryDialog* d) { return DlgForm_HasFocus(d->form, d->edit) == 1; }
bool IsCross2(int32_t code) { return code == MSGDLG_ROAD_CROSS2 || code == 10289; }
bool IsCross1(int32_t code) { return code == MSGDLG_ROAD_CROSS || code == 10288; }

// The count label's cadence: the more bytes the key has, the fewer results
// a search finds and the more often the label is drawn.
int32_t CountEvery(const char* key) {
  // Three bytes are enough to choose the step: an empty key gives 40000, "AB" 5000, and anything
  // longer 100.
  const size_t n = strnlen(key, 3);
  return n == 0 ? 40000 : n == 1 ? 10000 : n == 2 ? 5000 : 100;
}

void RefreshCount(RoadQueryDialog* d, int32_t every) {
  // At the cap the label gets -1 in place of a selection; below it, no selection counts as row 0.
  if (d->rowCount >= kResultRowsKept) {
    RoadQuery_UpdateCount(every, -1, d->rowCount);
    return;
  }
  const int32_t sel = g_dlg.api && d->rowCount > 0 ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  RoadQuery_UpdateCount(every, sel < 0 ? 0 : sel, d->rowCount);
}


// The raised counter makes the callbacks return 0. The request is cleared in each round of the
// wait so that nothing new starts meanwhile, and the counter drops back to 0 at the end because a
// later search would otherwise stop at its first hit.
void StopSearch(RoadQueryDialog* d) {
  d->stopCounter = 1;
  MsgDlg_CancelSearch();
  for (int32_t i = 0; i < kStopPolls && d->busy; ++i) {
    d->request = 0;
    Sleep(kStopPollMs);
  }
  d->stopCounter = 0;
}

// Nothing is searched here: the request waits for OnTimer. A caller that also needs StopSearch
// must call it first, since its wait clears the request.
void RestartSearch(RoadQueryDialog* d) {
  if (d->restarting) return;
  d->restarting = 1;
  MsgDlg_CancelSearch();
  d->request = d->voice ? kRequestVoice : kRequestSearch;
  d->restarting = 0;
}

void FocusList(RoadQueryDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  if (g_dlg.api && d->rowCount > 0 && g_dlg.api->ListCtl_GetSel(&d->list.list) < 0)
    g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// The class name of a layer class in the view's style, or "".
std::string ClassName(int32_t classCode) {
  const NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  const char* entry = g_dlg.api && view && view->mainView ? g_dlg.api->Api_ClassStyle(view->mainView, classCode) : nullptr;
  // Reads at most 12 bytes of the entry, so a name that fills them needs no closing zero.
  return entry ? std::string(entry, strnlen(entry, 12)) : std::string();
}

// A waiting request counts as a stop, which is how a new keystroke ends the search for the old
// text.
bool Stopping(const RoadQueryDialog* d) { return d->request > 0 || d->stopCounter > 0; }

// The pinyin length of a name: one initial a character.
int32_t Characters(const char* name) {
  int32_t n = 0;
  for (size_t i = 0; name[i];) {
    // A lead byte directly before the closing zero counts as a single byte, so the step cannot
    // jump over the end.
    i += Dlg_IsLeadByte(Dlg_CodePage(), static_cast<uint8_t>(name[i])) && name[i + 1] ? 2 : 1;
    ++n;
  }
  return n;
}

void SetListLine(RoadQueryDialog* d, int32_t at) {
  if (!g_dlg.api) return;
  // Accepts a place up to the current count, which appends; a place beyond it is ignored rather
  // than leaving a gap.
  if (at < g_dlg.api->ListCtl_GetCount(&d->list.list) || at == g_dlg.api->ListCtl_GetCount(&d->list.list))
    g_dlg.api->ListCtl_Insert(&d->list.list, at, g_dlg.rows[at].text);
}

// The list holds exactly the kept rows, in row order.
void SyncList(RoadQueryDialog* d) {
  if (!g_dlg.api) return;
  kit::ListCtl* list = &d->list.list;
  // The selection is kept by index, not by name, and is limited to the last row when the table has
  // become shorter.
  const int32_t sel = g_dlg.api->ListCtl_GetSel(list);
  g_dlg.api->ListCtl_Clear(list);
  for (int32_t i = 0; i < d->rowCount; ++i) g_dlg.api->ListCtl_Add(list, g_dlg.rows[i].text);
  if (sel >= 0) g_dlg.api->ListCtl_SetSel(list, std::min(sel, d->rowCount - 1));
}

// Chooses the order of the rows: by distance when the toggle is on, by match when there is a key,
// else as they arrive. A position of -1 lets the insert compute it, while a pinyin position found
// by the caller is used as it is.
int32_t AddRow(RoadQueryDialog* d, const char* name, const kit::ObjId* id, float x, float y, int32_t position) {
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
  if (at < kResultRowsKept) SetListLine(d, at);
  // The count stops at the cap while inserts go on. A better match then still gets in, and the
  // last row moves past the count, where it is no longer read.
  if (d->rowCount < kResultRowsKept) ++d->rowCount;
  return at;
}

int32_t OnCrossing(int32_t, void* record);

// Expands a road into its crossings once per search.
void ExpandRoad(RoadQueryDialog* d, const char* name) {
  // A street comes in several pieces of one name, and each would start the same crossing query.
  // When the table of done roads is full, further names are expanded without being remembered, and
  // the text comparison in OnCrossing keeps their repeats out.
  for (int32_t i = 0; i < d->doneCount; ++i)
    if (std::strncmp(d->done[i], name, sizeof d->done[i]) == 0) return;
  if (d->doneCount < kRoadDoneRoads) Dlg_CopyText(d->done[d->doneCount++], sizeof d->done[0], name, 64);
  // Must be set before the query, because OnCrossing builds its row texts from it and leaves out
  // crossings named like the road itself.
  Dlg_CopyText(d->roadName, sizeof d->roadName, name, 64);
  MapHandle map = CurrentMap();
  if (!map || !g_dlg.api) return;
  SearchRequest request{};
  request.callback = OnCrossing;
  request.map = map;
  request.user = d;
  std::memset(request.crossing.category, kCategoryAny, sizeof request.crossing.category);
  Dlg_CopyText(request.crossing.roadName, sizeof request.crossing.roadName, name, kSearchRoadNameBytes - 1);
  g_dlg.api->Api_QueryMessage(kQueryCrossroads, &request);
}

// A crossing of the road being expanded: its name looked up by id, kept
// when it matches the crossing text, as "road + crossing".
int32_t OnCrossing(int32_t, void* record) {
  RoadQueryDialog* d = Self();
  auto* hit = static_cast<CrossroadHit*>(record);
  // The 0 returned here is the give-up answer, used for a stop, busy input or a full crossing
  // list; an unsuitable crossing returns 1 so that the query goes on.
  if (!d || !hit || Stopping(d) || MsgDlg_IsInputBusy() || d->rowCount >= kRoadCrossingRows) return 0;
  const NavViewState* view = g_dlg.shared->view;
  if (!view->mainView || !g_dlg.api) return 0;
  const MapPointF near{hit->x, hit->y};
  const FoundFeature* f = g_dlg.api->Api_FindFeatureById(view->mainView, &hit->crossing, &near, 0.0f);
  if (!f || !f->id) return 1;
  char name[kFoundNameBytes + 1] = {};
  Dlg_CopyText(name, sizeof name, f->name, kFoundNameBytes);
  if (!name[0] || std::strncmp(name, d->roadName, sizeof d->roadName) == 0) return 1;
  if (d->crossText[0]) {
    // With a pinyin key the name is matched by its initials, otherwise by the normalised text of
    // the crossing.
    const char* pinyin = g_dlg.search.crossPinyinKey[0] ? g_dlg.search.crossPinyinKey : nullptr;
    if (Text_MatchIndex(name, pinyin, d->crossText) < 0) return 1;
  }
  char text[2 * kResultRowTextSize];
  std::snprintf(text, sizeof text, "%s + %s", d->roadName, name);
  // Cut before the comparison below, so that the new text and the stored rows are compared at the
  // same length.
  text[kResultRowTextMax] = '\0';
  for (int32_t i = 0; i < d->rowCount; ++i)
    if (std::strncmp(g_dlg.rows[i].text, text, sizeof text) == 0) return 1;  // another piece of the road
  // Crossings are appended unsorted, so the row index and the list line are both the old count.
  const int32_t at = d->rowCount;
  ResultRows_SetPlain(&g_dlg.rows[at], text, kResultRowTextMax, static_cast<int32_t>(hit->crossing), hit->x, hit->y);
  SetListLine(d, at);
  ++d->rowCount;
  if (d->rowCount % kCrossRefreshEvery == 0) RefreshCount(d, kCrossRefreshEvery);
  return 1;
}

int32_t OnNameResult(void* user, const uint8_t*, const kit::ObjId* id, const char* name, float x, float y) {
  RoadQueryDialog* d = Self();
  (void)user;
  if (!d || Stopping(d) || MsgDlg_IsInputBusy()) return 0;
  if (!name || !name[0]) return 1;
  const int32_t layer = kit::ObjId_Class(id);
  if (layer < kSkippedClassBelow) return 1;
  int32_t position = -1;
  const char* pinyin = g_dlg.search.pinyinKey;
  // For a narrow key the core was given only "%", so the real match is made here, and a name
  // without the initials is dropped. The second crossing step does not take this test.
  if (DoubleByte() && pinyin[0] && !IsCross2(d->code)) {
    char out[kit::kCodePageKey] = {};
    position = g_dlg.api ? g_dlg.api->Api_PinyinMatch(g_dlg.core->engine, pinyin, name, out) : -1;
    if (position < 0) return 1;
    // An exact search allows no characters after the match. With the key "RM" found at position 0,
    // a name of two characters passes and one of three is skipped.
    if (d->exact && Characters(name) > position + static_cast<int32_t>(std::strlen(pinyin))) return 1;
  }
  // In a crossing search the road found is not listed itself; its crossings are.
  if (d->crossing) {
    if (d->rowCount >= kRoadCrossingRows) return 0;
    ExpandRoad(d, name);
    return 1;
  }
  // Not applied in distance order, where SearchLayers does not reach the road layers at all.
  if (layer >= kRoadFirst && layer < kRoadFirst + kClassesPerKind && !d->distanceOn &&
      ResultRows_FindSameRoad(name, x, y, d->sameRoadUnits, g_dlg.rows, d->rowCount) >= 0)
    return 1;  // another piece of a street already listed
  AddRow(d, name, id, x, y, position);
  // Counts the hits rather than the rows, so the label keeps its cadence after the row count has
  // reached its cap.
  ++d->seen;
  if (d->seen % CountEvery(d->key) == 0) RefreshCount(d, 1);
  return 1;
}

// The speech variants' callback: while the voice step collects its
// candidates every name found is a grammar line; afterwards as a typed
// search.
int32_t OnSearchResult(void* user, const uint8_t* region, const kit::ObjId* id, const char* name, float x, float y) {
  RoadQueryDialog* d = Self();
  if (!d || !d->voice || d->voice->phase != 1) return OnNameResult(user, region, id, name, x, y);
  // The voice step has its own cancel flag, so it can end without a stop of the dialog's search.
  if (Stopping(d) || MsgDlg_IsInputBusy() || d->voice->cancel) return 0;
  if (!name || !name[0] || kit::ObjId_Class(id) < kSkippedClassBelow) return 1;
  return VoicePicker_AddName(d, name);
}

// The text of the search split into the pattern the core matches and the
// keys the rows are ordered by.
void PrepareKeyword(RoadQueryDialog* d, const WCHAR* typed, WCHAR* pattern, size_t patternSize) {
  // These keys are shared through g_dlg.search and outlive a search, so those of the previous text
  // must go before the new text is read.
  g_dlg.search.pinyinKey[0] = '\0';
  g_dlg.search.crossPinyinKey[0] = '\0';
  d->exact = 0;
  d->crossText[0] = '\0';
  size_t typedLength = 0;
  while (typed[typedLength]) ++typedLength;
  // Noted before the spaces are dropped, because a space at the end is the sign for an exact
  // search.
  const bool trailingSpace = typedLength > 0 && typed[typedLength - 1] == u' ';
  WCHAR text[kEditChars + 1] = {};
  size_t n = 0;
  for (size_t i = 0; typed[i] && n < kEditChars; ++i)
    if (typed[i] != u' ') text[n++] = typed[i];
  CharUpperW(text);
  // "A+B": the road A and its crossings B.
  WCHAR cross[kEditChars + 1] = {};
  // Splits at the first plus: "MAIN+OAK" leaves "MAIN" as the road and "OAK" as the crossing. A
  // second plus stays in the crossing part.
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != u'+') continue;
    size_t k = 0;
    for (size_t j = i + 1; j < n; ++j) cross[k++] = text[j];
    text[i] = 0;
    n = i;
    d->crossing = 1;
    break;
  }
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(text, ansi, sizeof ansi);
  Text_Normalize(ansi, d->key);
  if (d->crossing || IsCross2(d->code)) {
    char crossAnsi[kit::kCodePageKey] = {};
    // In the second crossing step the whole typed text is the crossing; in the first only the part
    // after the plus is.
    Dlg_ToAnsi(IsCross2(d->code) ? text : cross, crossAnsi, sizeof crossAnsi);
    char key[kit::kCodePageKey] = {};
    Text_Normalize(crossAnsi, key);
    Dlg_CopyText(d->crossText, sizeof d->crossText, key, sizeof key);
    // Text made up only of characters below 0x100 is taken as pinyin initials at the double-byte
    // code pages. An empty text is not, or an empty key would be matched.
    bool narrow = key[0] != '\0';
    for (const WCHAR* c = IsCross2(d->code) ? text : cross; *c; ++c) narrow = narrow && *c < kWideLimit;
    if (DoubleByte() && narrow) Dlg_CopyText(g_dlg.search.crossPinyinKey, sizeof g_dlg.search.crossPinyinKey, key, sizeof key);
  }
  const WCHAR* source = text;
  WCHAR saved[kEditChars + 1] = {};
  if (IsCross2(d->code)) {
    // The road of the first step is searched; the typed text is the crossing.
    Dlg_ToWide(g_dlg.search.savedRoad, -1, saved, kEditChars + 1);
    // Drops the spaces in place; the write index never passes the read index.
    size_t k = 0;
    for (size_t i = 0; saved[i]; ++i)
      if (saved[i] != u' ') saved[k++] = saved[i];
    saved[k] = 0;
    source = saved;
    char ansiRoad[kit::kCodePageKey] = {};
    Dlg_ToAnsi(saved, ansiRoad, sizeof ansiRoad);
    // Replaces the key made from the typed text, which in this step names the crossing and not the
    // road.
    Text_Normalize(ansiRoad, d->key);
    d->crossing = 1;
  }
  size_t out = 0;
  // Keeps the last slot for the closing zero. The longest case, 63 wide characters each followed
  // by "%", needs 126 slots and the zero, and the caller gives 128.
  auto put = [&](WCHAR c) {
    if (out + 1 < patternSize) pattern[out++] = c;
  };
  bool narrow = true;
  for (const WCHAR* c = source; *c; ++c) narrow = narrow && *c < kWideLimit;
  if (!DoubleByte()) {
    for (const WCHAR* c = source; *c; ++c) put(*c);
    if (trailingSpace) d->exact = 1;
  } else if (narrow && source[0]) {
    Dlg_CopyText(g_dlg.search.pinyinKey, sizeof g_dlg.search.pinyinKey, d->key, sizeof d->key);
    put(u'%');
    if (trailingSpace) d->exact = 1;
  } else {
    for (const WCHAR* c = source; *c; ++c) {
      put(*c);
      // Two wide characters X and Y become "X%Y%", while narrow characters such as digits stay
      // next to each other.
      if (*c > kWideLimit) put(u'%');
    }
  }
  pattern[out] = 0;
  // With nothing to search for, the pattern becomes a lone "%" rather than an empty string.
  if (out == 0) {
    pattern[0] = u'%';
    pattern[1] = 0;
  }
}

// Searches points, then areas, then roads. The stop test is repeated before each layer, because a
// callback that gives up answers only for the query that called it.
void SearchLayers(RoadQueryDialog* d, const char* filter, const WCHAR* pattern) {
  MapHandle map = CurrentMap();
  if (!map || !g_dlg.api) return;
  MsgDlgHostContext* host = Host();
  const RoadQueryKind kind = RoadQuery_KindOf(d->code);
  auto run = [&](int32_t layer) {
    g_dlg.api->Api_KeywordSearch(map, nullptr, d->voice ? OnSearchResult : OnNameResult, &host->searchWord, pattern,
                                 layer);
  };
  auto halted = [&] { return Stopping(d) || MsgDlg_IsInputBusy(); };
  if (kind == kRoadKindName && !d->crossing) {
    // "All POI" takes every point class but is an ordinary word for the areas, so it admits an
    // area only if the class name contains it.
    const bool all = !filter[0] || std::strcmp(filter, kAllPoi) == 0;
    for (int32_t i = 0; i < kClassesPerKind && !halted(); ++i)
      if (all || RoadQuery_FilterTakes(filter, ClassName(kPointFirst + i).c_str(), true)) run(kPointFirst + i);
    for (int32_t i = 0; i < kClassesPerKind && !halted() && !d->distanceOn; ++i)
      if (!filter[0] || RoadQuery_FilterTakes(filter, ClassName(kAreaFirst + i).c_str(), false)) run(kAreaFirst + i);
  }
  // Distance order lists points only, so the roads are left out as well as the areas.
  if (d->distanceOn) return;
  // A name query searches the road layers whatever its category says; the road kinds respect their
  // filter.
  for (int32_t i = 0; i < kClassesPerKind && !halted(); ++i)
    if (!filter[0] || kind == kRoadKindName || RoadQuery_FilterTakes(filter, ClassName(kRoadFirst + i).c_str(), false))
      run(kRoadFirst + i);
}

// The dialog's own layout, else (a speech layout the skin lacks, a name
// query without a layout of its category) the typed form's. True when its
// own was loaded.
bool LoadLayout(RoadQueryDialog* d, const char* name) {
  const char* fallback = RoadQuery_KindOf(d->code) == kRoadKindName ? kNameLayout
                         : std::strncmp(name, kSpeechLayoutPrefix, sizeof kSpeechLayoutPrefix - 1) == 0
                             ? kRoadLayout
                             : nullptr;
  // The buttons and the list fall back separately, and whatever a failed load left is freed before
  // the second try. The result speaks for the button layout alone.
  const bool own = Layout_LoadBtnT(name, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                                   Layout_OnDialogKey) != 0;
  if (!own && fallback) {
    Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
    Layout_LoadBtnT(fallback, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                    Layout_OnDialogKey);
  }
  if (Layout_LoadLstT(&d->list, name) == 0 && fallback) {
    Layout_FreeLstT(&d->list);
    Layout_LoadLstT(&d->list, fallback);
  }
  return own;
}

int32_t OnListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero);

void* Create(MsgDlgHandle* handle, int32_t code, const char* layoutName, int32_t returnValue) {
  auto* d = kit::Zeroed<RoadQueryDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, RoadQuery_Paint);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // Registered early because RoadQuery_Paint and the callbacks find the dialog through Self(), and
  // the first paint happens before this function returns.
  g_dlg.objects[kKindRoadName] = d;
  d->code = code;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  d->returnValue = returnValue;
  const RoadQueryKind kind = RoadQuery_KindOf(code);
  const bool ownLayout = LoadLayout(d, layoutName);
  // A speech variant: its code, its own layout (the roads' codes always),
  // and a recogniser the shell has bound.
  if (MsgDlg_IsVoiceCode(code) && (code >= kSpeechRoadFirst || ownLayout) && VoicePicker_Recognizer() && d->edit)
    d->voice = VoicePicker_Create(d->edit->rect);
  if (kind == kRoadKindName) {
    // Turns the code into a row of the category table: speech code 10150 gives category 5.
    d->category = MsgDlg_IsVoiceCode(code) ? code - 10145 : code - MSGDLG_NAME_FIRST;
    m->skin.nameCategory = d->category;
    SkinButton_Load(kDistToggle, &d->distToggle, nullptr);
    SkinButton_Load(kDistColumn, &d->distColumn, nullptr);
  }
  if (kind == kRoadKindCross1 || kind == kRoadKindCross2) {
    WCHAR text[kEditChars + 2] = {};
    // The first crossing step starts with the saved road and the second with an empty field. Both
    // get a closing space, which PrepareKeyword reads as an exact search; the buffer has two extra
    // slots for the space and the zero.
    if (kind == kRoadKindCross1) Dlg_ToWide(g_dlg.search.savedRoad, -1, text, kEditChars);
    size_t n = 0;
    while (text[n]) ++n;
    text[n] = u' ';
    EditCtl_SetTextWide(d->edit, text);
  }
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->list.list.paintHook = OnListEvent;
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  d->returnValue = returnValue;
  RoadQuery_Paint(0);
  if (d->edit && d->edit->window && !d->voice) EditCtl_Show(d->edit);
  // The list takes the focus when the dialog resumes, listens for speech, or has no keyboard or
  // edit to type with.
  if (Host()->resumeFlag >= 1 || d->voice || d->form->keyboardMode == 0 || !d->edit || !d->edit->window)
    FocusList(d);
  else
    DlgForm_SetFocus(d->form, d->edit->window, d->edit);
  // The first search is only noted; OnTimer holds it until the form has been painted once.
  RestartSearch(d);
  Sleep(kOpenMs);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  d->request = 0;
  // The voice step is told to end before the wait, since StopSearch itself does not set this flag.
  if (d->voice) d->voice->cancel = 1;
  StopSearch(d);
  MsgDlgHostContext* host = Host();
  if (d->areaCursor && host->mapListClose) host->mapListClose(&d->areaCursor);
  // Frees the form after the layout, because the edits' layout data is reached through the form.
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->distToggle);
  SkinButton_Free(&d->distColumn);
  VoicePicker_Free(d->voice);
  DlgForm_Free(d->form);
  std::free(d);
}

ListDialogSteps<RoadQueryDialog> Steps() {
  ListDialogSteps<RoadQueryDialog> steps;
  steps.ok = RoadQuery_Ok;
  steps.cancel = RoadQuery_Cancel;
  steps.count = [](RoadQueryDialog* d) { RefreshCount(d, 0); };
  steps.ownButtons = [](RoadQueryDialog* d, POINT p) {
    if (d->voice && PtInRect(&d->voice->meter, p)) {
      // The meter: a running voice step stops, else one is asked for.
      StopSearch(d);
      // Comes after StopSearch, whose wait would clear a request set earlier. A running voice step
      // is ended instead of being asked for twice.
      if (d->voice->busy) d->voice->cancel = 1;
      else d->request = kRequestVoice;
      return 0;
    }
    if (RoadQuery_KindOf(d->code) != kRoadKindName || d->distToggle.shown < 0 || !SkinButton_Hit(d->distToggle, p))
      return 1;
    RoadQuery_ToggleDistance(d);
    return 0;
  };
  steps.plusKey = true;
  steps.ownKey = [](RoadQueryDialog* d, int32_t key) {
    if (d->distToggle.keyCode <= 0 || key != d->distToggle.keyCode) return 1;
    RoadQuery_ToggleDistance(d);
    return 0;
  };
  return steps;
}

int32_t OnChar(RoadQueryDialog* d, const MSG* m) {
  // A result of 0 or more means that the shared key handling has used the character, and the
  // search is left alone.
  if (const int32_t taken = ListDialog_Char(d, m, Steps()); taken >= 0) return taken;
  MsgDlg_CancelSearch();
  if (Dlg_CodePage() == kit::kCodePageArabic) {
    const int32_t r = EditCtl_OnCharOwn(d->edit, m);
    RestartSearch(d);
    return r;
  }
  // The request may be set before the character reaches the edit, because the text is read only
  // when OnTimer serves the request.
  RestartSearch(d);
  return ListDialog_CharFits(d, m, kTypedBytesMax);
}

int32_t OnMessage(void* object, const MSG* m) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  if (m->message == WM_TIMER) {
    // Repaints while a search runs so that its progress shows; an idle dialog ignores the tick.
    if (d->busy) InvalidateRect(d->window, nullptr, FALSE);
    return 1;
  }
  ListDialogHandlers<RoadQueryDialog> handlers;
  handlers.paint = [](RoadQueryDialog*) { RoadQuery_Paint(0); };
  handlers.character = OnChar;
  const ListDialogSteps<RoadQueryDialog> steps = Steps();
  handlers.steps = &steps;
  return ListDialog_OnMessage(d, m, handlers);
}

int32_t OnTimer(void* object) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  if (d->request <= 0 || !d->form->paintedOnce) return -1;
  const int32_t request = d->request;
  // Must be cleared before the search starts: Stopping() takes a waiting request as a stop, so the
  // search would end at its first test.
  d->request = 0;
  if (request == kRequestVoice) VoicePicker_Run(d);
  else RoadQuery_SearchAll(d, d->category, nullptr, 1);
  return 1;
}

// The distance column of point rows, after the list's rows are drawn.
int32_t OnListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  RoadQueryDialog* d = Self();
  if (d && event == kit::kListAfterRows && dc && d->distColumn.rect.right > d->distColumn.rect.left) {
    // Finds the first row of the visible page: anchor 23 with 10 rows a page gives 20. The minimum
    // of 1 keeps the remainder defined when the page has no rows.
    const int32_t first = list->anchor - list->anchor % std::max(list->rowsPerPage, 1);
    for (int32_t k = 0; k < list->rowsPerPage && k < kit::kListRows; ++k) {
      const int32_t i = first + k;
      if (i >= d->rowCount) break;
      const ResultRow& r = g_dlg.rows[i];
      if (r.distance < 0.0f) continue;
      // Works on a copy of the column's cell, moved down by the line's offset from the first line,
      // so the loaded skin stays as it is.
      SkinButton cell = d->distColumn;
      const int32_t dy = list->rows[k].rect.top - list->rows[0].rect.top;
      OffsetRect(&cell.rect, 0, dy);
      OffsetRect(&cell.textRect, 0, dy);
      const int32_t tenths = static_cast<int32_t>(r.distance * 10.0f);
      std::snprintf(cell.caption, sizeof cell.caption, "%d.%d", tenths / 10, tenths % 10);
      // Without its images the cell draws no button face over the list row, just the caption.
      cell.up = DlgImage{};
      cell.down = DlgImage{};
      SkinButton_Draw(&cell, dc, kDlgFormatRight);
    }
  }
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

DlgForm* FormOf(void* object) { return static_cast<RoadQueryDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<RoadQueryDialog*>(object)->list; }
void StopOf(void* object) { StopSearch(static_cast<RoadQueryDialog*>(object)); }

}  // namespace

const DlgKindOps kRoadQueryOps = {Create, Destroy, OnMessage, OnTimer, FormOf, ListOf, StopOf};

RoadQueryKind RoadQuery_KindOf(int32_t code) {
  if (code == 275 || code == 285 || code == 10274 || code == 10284) return kRoadKindRoad;
  if (IsCross1(code)) return kRoadKindCross1;
  if (IsCross2(code)) return kRoadKindCross2;
  if ((code >= MSGDLG_NAME_FIRST && code <= MSGDLG_NAME_LAST) || (code >= 10145 && code <= 10273))
    return kRoadKindName;
  return kRoadKindNone;
}

// Looks for each comma-separated part inside the class name, with case respected: "Hotel,Food"
// takes "Fast Food" by its second part. Empty parts are skipped, since an empty text is found in
// every name.
bool RoadQuery_FilterTakes(const char* filter, const char* className, bool allPoi) {
  if (!filter || !filter[0]) return true;
  if (allPoi && std::strcmp(filter, kAllPoi) == 0) return true;
  if (!className || !className[0]) return false;
  const char* start = filter;
  for (;;) {
    const char* comma = std::strchr(start, ',');
    const size_t n = comma ? static_cast<size_t>(comma - start) : std::strlen(start);
    if (n > 0 && std::string_view(className).find(std::string_view(start, n)) != std::string_view::npos) return true;
    if (!comma) return false;
    start = comma + 1;
  }
}

int32_t RoadQuery_SearchAll(RoadQueryDialog* d, int32_t category, const WCHAR* text, int32_t clear) {
  // One search at a time. The refusals come before busy is set, so no early return can leave the
  // dialog marked as busy.
  if (d->busy) return 0;
  const RoadQueryKind kind = RoadQuery_KindOf(d->code);
  const TextTable& table = kind == kRoadKindName ? g_dlg.txIndex : g_dlg.txRoads;
  char filter[kTextTableField] = {};
  if (kind == kRoadKindName) {
    if (category < 0 || category >= table.count) return 0;
    Dlg_CopyText(filter, sizeof filter, table.rows[category].value, kTextTableField);
  } else if (table.count > 0) {
    // The road kinds ignore the category and use the table's first row as their filter.
    Dlg_CopyText(filter, sizeof filter, table.rows[0].value, kTextTableField);
  }
  WCHAR typed[kEditChars + 1] = {};
  if (text) {
    for (size_t i = 0; text[i] && i < kEditChars; ++i) typed[i] = text[i];
  } else {
    EditCtl_GetTextWide(d->edit, typed, kEditChars);
  }
  d->busy = 1;
  if (clear) RoadQuery_ClearRows(d);
  d->doneCount = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  RefreshCount(d, 0);
  // Cleared first because PrepareKeyword only ever sets it.
  d->crossing = 0;
  MapHandle map = CurrentMap();
  // Without a map the radius is 0, and ResultRows_FindSameRoad then finds no row, so nothing is
  // merged.
  d->sameRoadUnits = map && g_dlg.api ? g_dlg.api->Geo_MetresToMapUnits(map, kSameRoadMetres) : 0.0f;
  WCHAR pattern[2 * kEditChars + 2] = {};
  PrepareKeyword(d, typed, pattern, sizeof pattern / sizeof pattern[0]);
  MsgDlg_OpenImeState();
  SearchLayers(d, filter, pattern);
  d->crossing = 0;
  // When input is waiting, the list is not rebuilt and the selection is not moved to the first
  // row.
  if (!MsgDlg_IsInputBusy()) {
    SyncList(d);
    if (d->rowCount > 0 && g_dlg.api) g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
  }
  MsgDlg_CloseImeState();
  RefreshCount(d, 0);
  d->busy = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  return 1;
}

void RoadQuery_ClearRows(RoadQueryDialog* d) {
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  // Restarted with the rows so that the count label's cadence begins anew.
  d->seen = 0;
}

int32_t RoadQuery_ShowRow(RoadQueryDialog* d, int32_t index) {
  if (index < 0 || index >= d->rowCount) return 1;
  // A copy, so the place stays the same whatever the calls below do to the table.
  const ResultRow row = g_dlg.rows[index];
  Place_CentreOn(row, kZoomEntryRoad);
  const char* line = g_dlg.api ? g_dlg.api->ListCtl_GetItem(&d->list.list, index) : nullptr;
  if (line) {
    char name[kit::kListItemSize];
    Place_SplitLine(line, name, sizeof name, true);
    Place_ShowOnMap(name);
    if (RoadQuery_KindOf(d->code) != kRoadKindName) {
      // The road whose house numbers the house-number query lists.
      const char* plus = std::strstr(name, " + ");
      MsgDlgHostContext* host = Host();
      Dlg_CopyText(host->chosenRoadName, sizeof host->chosenRoadName, name,
                   plus ? static_cast<size_t>(plus - name) : sizeof name);
    }
    char recent[kRecentNameBytes + 1];
    Dlg_CopyText(recent, sizeof recent, name, sizeof name);
    Place_KeepRecent(recent);
  }
  Place_Redraw();
  MsgDlg_Accept();
  return 1;
}

void RoadQuery_Ok(RoadQueryDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  // The first press while typing only moves to the list, so a second one is needed to take the
  // row.
  if (EditFocused(d)) {
    FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  StopSearch(d);
  if (sel < 0 || sel >= d->rowCount) return;
  WCHAR typed[kEditChars + 1] = {};
  EditCtl_GetTextWide(d->edit, typed, kEditChars);
  bool plus = false;
  for (const WCHAR* c = typed; *c; ++c) plus = plus || *c == u'+';
  // With a plus typed, the rows are already crossings and can be shown at once. Without it, the
  // row is a road that still needs its crossing.
  if (IsCross1(d->code) && !plus) {
    const char* line = g_dlg.api->ListCtl_GetItem(&d->list.list, sel);
    char name[kit::kListItemSize];
    Place_SplitLine(line ? line : g_dlg.rows[sel].text, name, sizeof name, false);
    // Must be stored before the second step opens, since its search reads the road from here.
    Dlg_CopyText(g_dlg.search.savedRoad, kSavedRoadBytes + 1, name, sizeof name);
    EditCtl_Clear(d->edit);
    MsgDlg_OpenByCode(g_dlg.handle, d->returnValue, d->code == MSGDLG_ROAD_CROSS ? MSGDLG_ROAD_CROSS2 : 10289);
    return;
  }
  RoadQuery_ShowRow(d, sel);
}

void RoadQuery_Cancel(RoadQueryDialog* d) {
  StopSearch(d);
  PageButton_Press(&d->cancel, d->form);
  // Steps back one level: from the second crossing step to the first, which refills its edit from
  // the saved road, then to the calling dialog, and closes if there was none.
  if (IsCross2(d->code)) {
    MsgDlg_OpenByCode(g_dlg.handle, d->returnValue, d->code == MSGDLG_ROAD_CROSS2 ? MSGDLG_ROAD_CROSS : 10288);
    return;
  }
  if (d->returnValue >= 0) {
    MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
    return;
  }
  FocusList(d);
  MsgDlg_Close();
}

void RoadQuery_ToggleDistance(RoadQueryDialog* d) {
  SkinButton_Press(&d->distToggle, d->form);
  // The rows are not sorted again in place. The other order also covers other layers, so a new
  // search is needed.
  d->distanceOn = !d->distanceOn;
  d->distToggle.pressed = d->distanceOn;
  StopSearch(d);
  RestartSearch(d);
}

int32_t RoadQuery_Paint(int32_t) {
  RoadQueryDialog* d = Self();
  if (!d) return 0;
  // Left out during a search, when inserts are still moving the rows.
  if (!d->busy) Dlg_CompleteVisibleAreas(&d->list.list, g_dlg.rows, d->rowCount, &d->areaCursor);
  return ListDialog_Paint(d, RoadQuery_KindOf(d->code) == kRoadKindName ? &d->distToggle : nullptr,
                          +[](RoadQueryDialog* d, HDC dc) { VoicePicker_DrawMeter(d->voice, dc); });
}
