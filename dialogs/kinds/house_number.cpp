/*
 * Lists the house numbers of the road chosen earlier and moves the map to the one picked. A load
 * is requested by Restart and carried out by OnTimer once the dialog has been painted: the road's
 * pieces are searched by name, their house records are collected, and HouseNo_Filter turns them
 * into rows for the typed number. The records are read once per dialog, so later requests just
 * filter again. loadState ties this together: -1 nothing read, 0 ready, above 0 busy, and the
 * closing, OK and cancel paths wait for it.
 */
#include "dialogs/kinds/house_number.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

constexpr int32_t kRoadNameMin = 2;
constexpr int32_t kEditChars = 63;
constexpr int32_t kWaitPolls = 150;
constexpr DWORD kWaitPollMs = 30;
constexpr int32_t kSelectionNameBytes = 27;
constexpr int32_t kRecentNameBytes = 29;
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
constexpr char kToggle[] = "RoavelMsgDlgHosn_Dist";

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
HouseNoDialog* Self() { return static_cast<HouseNoDialog*>(g_dlg.objects[kKindHouseNumber]); }
// Null unless the catalog, its map pointer and the map behind it are all there, so one test is
// enough for callers.
MapHandle CurrentMap() {
  const MapCatalog* c = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  return c && c->currentMap && *c->currentMap ? c->currentMap : nullptr;
}
bool EditFocused(HouseNoDialog* d) { return DlgForm_HasFocus(d->form, d->edit) == 1; }

// Waits at most 150 polls of 30 ms, 4.5 seconds, and then returns even if the state is still busy.
void WaitIdle(HouseNoDialog* d) {
  for (int32_t i = 0; i < kWaitPolls && d->loadState > 0; ++i) Sleep(kWaitPollMs);
}

// Stops a running search and leaves the new load to the timer, so a key press does not wait for
// it.
void Restart(HouseNoDialog* d) {
  MsgDlg_CancelSearch();
  d->request = 1;
}

void FocusList(HouseNoDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  if (g_dlg.api && d->rowCount > 0 && g_dlg.api->ListCtl_GetSel(&d->list.list) < 0)
    g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// The road's pieces: keyword hits on road layers with exactly its name.
int32_t OnPiece(void*, const uint8_t*, const kit::ObjId* id, const char* name, float, float) {
  HouseNoDialog* d = Self();
  // The class divided by 100 must give 2, so classes 200 to 299 pass. Hits that don't fit return 1
  // as well, which keeps the search going.
  if (!d || !name || kit::ObjId_Class(id) / 100 != 2) return 1;
  if (std::strncmp(name, d->roadName, sizeof d->roadName) != 0) return 1;
  const int32_t road = static_cast<int32_t>(*id);
  // One piece can be reported more than once; a duplicate would list its houses twice. Pieces
  // beyond kHouseRoads are dropped.
  for (int32_t i = 0; i < d->roadCount; ++i)
    if (d->roads[i] == road) return 1;
  if (d->roadCount < kHouseRoads) d->roads[d->roadCount++] = road;
  return 1;
}

int32_t OnHouse(void* user, const kit::ObjId* key, const void* entry, float x, float y) {
  auto* d = static_cast<HouseNoDialog*>(user);
  // A missing entry is skipped with 1 while there is room; a full table answers 0 to end the
  // enumeration.
  if (!d || !entry || !key || d->recordCount >= kHouseRecords) return d && d->recordCount < kHouseRecords ? 1 : 0;
  HouseRecord& r = d->records[d->recordCount++];
  r.road = static_cast<int32_t>(*key);
  // Copied as bytes, so the entry need not be aligned for an integer.
  std::memcpy(&r.number, entry, sizeof r.number);
  r.x = x;
  r.y = y;
  return 1;
}

void* Create(MsgDlgHandle* handle, int32_t, const char* layoutName, int32_t returnValue) {
  auto* d = kit::Zeroed<HouseNoDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, HouseNo_Repaint);
  d->records = static_cast<HouseRecord*>(kit::Zeroed_Alloc(kHouseRecords, sizeof(HouseRecord)));
  // Either allocation can fail alone, so both are released together with the object.
  if (!d->form || !d->records) {
    DlgForm_Free(d->form);
    std::free(d->records);
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  g_dlg.objects[kKindHouseNumber] = d;
  d->typed = -1;
  // Zero would mean that the records are already read, and the first load would filter an empty
  // table.
  d->loadState = -1;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  SkinButton_Load(kToggle, &d->toggle, nullptr);
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  d->returnValue = returnValue;
  if (d->edit && d->edit->window) EditCtl_Show(d->edit);
  if (d->form->keyboardMode == 1 && d->edit && d->edit->window) DlgForm_SetFocus(d->form, d->edit->window, d->edit);
  else FocusList(d);
  Restart(d);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<HouseNoDialog*>(object);
  // A load writes into the records and the dialog, so it is given time to end before they are
  // freed.
  WaitIdle(d);
  d->loadState = -1;
  MsgDlgHostContext* host = Host();
  if (d->areaCursor && host->mapListClose) host->mapListClose(&d->areaCursor);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->toggle);
  DlgForm_Free(d->form);
  std::free(d->records);
  std::free(d);
}

ListDialogSteps<HouseNoDialog> Steps() {
  ListDialogSteps<HouseNoDialog> steps;
  steps.ok = HouseNo_Ok;
  steps.cancel = HouseNo_Cancel;
  steps.plusKey = true;
  steps.ownKey = [](HouseNoDialog* d, int32_t key) {
    if (d->toggle.keyCode <= 0 || key != d->toggle.keyCode) return 1;
    SkinButton_Press(&d->toggle, d->form);
    // The key flips the button's state and asks for a new pass; 1 above leaves other keys to the
    // shared handling.
    d->toggle.pressed = !d->toggle.pressed;
    Restart(d);
    return 0;
  };
  return steps;
}

int32_t OnChar(HouseNoDialog* d, const MSG* m) {
  if (const int32_t taken = ListDialog_Char(d, m, Steps()); taken >= 0) return taken;
  // Requested before the edit has the character; the filter runs at a later timer tick and reads
  // the changed text then.
  Restart(d);
  if (Dlg_CodePage() == kit::kCodePageArabic) return EditCtl_OnCharOwn(d->edit, m);
  return 1;
}

int32_t OnMessage(void* object, const MSG* m) {
  ListDialogHandlers<HouseNoDialog> handlers;
  handlers.paint = [](HouseNoDialog*) { HouseNo_Repaint(0); };
  handlers.character = OnChar;
  const ListDialogSteps<HouseNoDialog> steps = Steps();
  // The handlers keep a pointer to the steps, which therefore have to live until the call below
  // returns.
  handlers.steps = &steps;
  return ListDialog_OnMessage(static_cast<HouseNoDialog*>(object), m, handlers);
}

int32_t OnTimer(void* object) {
  auto* d = static_cast<HouseNoDialog*>(object);
  if (!d || d->request <= 0) return -1;
  // The request stays set until the first paint, so the dialog is on screen before the search
  // holds up the window thread.
  if (!d->form->paintedOnce) return -1;
  WaitIdle(d);
  // Cleared before the load, so that a request made while it runs is kept for the next tick.
  d->request = 0;
  HouseNo_Load(d);
  return 1;
}

DlgForm* FormOf(void* object) { return static_cast<HouseNoDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<HouseNoDialog*>(object)->list; }

}  // namespace

const DlgKindOps kHouseNoOps = {Create, Destroy, OnMessage, OnTimer, FormOf, ListOf, nullptr};

// Reads the leading digits: "12a" gives 12, while an empty text, "07" and "a12" give -1, which
// lists all numbers. The limit is tested after each digit, so the 64-bit value can't overflow:
// 2147483647 passes, 2147483648 gives -1.
int32_t HouseNo_ParseTyped(const char* text) {
  if (!text || text[0] < '1' || text[0] > '9') return -1;
  int64_t value = 0;
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + (*c - '0');
    if (value > INT32_MAX) return -1;  // a number no house carries
  }
  return static_cast<int32_t>(value);
}

// Works through the road piece by piece. Without a typed number it lists the piece's records;
// otherwise it gives the exact house or, failing that, a place estimated between the nearest lower
// and higher numbers. Rows beyond max are dropped.
int32_t HouseNo_FilterRows(const HouseRecord* records, int32_t count, const int32_t* roads,
                           int32_t roadCount, int32_t typed, HouseRow* rows, int32_t max) {
  int32_t n = 0;
  auto add = [&](const char* text, float x, float y) {
    if (n >= max) return;
    HouseRow& r = rows[n++];
    std::snprintf(r.text, sizeof r.text, "%s", text);
    r.x = x;
    r.y = y;
  };
  char text[64];
  for (int32_t k = 0; k < roadCount; ++k) {
    const HouseRecord* lower = nullptr;
    const HouseRecord* upper = nullptr;
    int32_t below = -1, above = kHouseUpperStart;
    bool exact = false;
    for (int32_t i = 0; i < count && !exact; ++i) {
      const HouseRecord& r = records[i];
      if (r.road != roads[k]) continue;
      if (typed < 0) {
        std::snprintf(text, sizeof text, "%d", r.number);
        add(text, r.x, r.y);
        continue;
      }
      // Odd and even numbers are kept apart, so a typed 15 is placed between odd neighbours and
      // not beside a 14.
      if ((r.number & 1) != (typed & 1)) continue;
      if (r.number == typed) {
        std::snprintf(text, sizeof text, "%d", r.number);
        add(text, r.x, r.y);
        exact = true;
      } else if (r.number < typed && r.number > below) {
        below = r.number;
        lower = &r;
      } else if (r.number > typed && r.number < above) {
        above = r.number;
        upper = &r;
      }
    }
    // An estimate needs a neighbour on both sides; past either end of the piece's numbers there is
    // no row.
    if (typed < 0 || exact || !lower || !upper) continue;
    // For 15 between 11 and 21, t is 4 / 10 = 0.4: with x from 100 to 200 the row reads
    // "15(11-21)" and lies at 140. Upper is above typed and lower below it, so the divisor can't
    // be 0.
    const float t = static_cast<float>(typed - lower->number) / static_cast<float>(upper->number - lower->number);
    std::snprintf(text, sizeof text, "%d(%d-%d)", typed, lower->number, upper->number);
    add(text, lower->x + (upper->x - lower->x) * t, lower->y + (upper->y - lower->y) * t);
  }
  return n;
}

int32_t HouseNo_Load(HouseNoDialog* d) {
  if (d->loadState == 0) {
    HouseNo_Filter(d);
    return 1;
  }
  if (d->loadState > 0) return 0;
  // Marks the load as running: a nested call returns 0 and HouseNo_Repaint leaves the area names
  // alone.
  d->loadState = 1;
  ListDialog_ClearRows(d);
  InvalidateRect(d->window, nullptr, FALSE);
  const MsgDlgHostContext* host = Host();
  Dlg_CopyText(d->roadName, sizeof d->roadName, host->chosenRoadName, sizeof host->chosenRoadName);
  d->roadCount = 0;
  d->recordCount = 0;
  MapHandle map = CurrentMap();
  if (map && g_dlg.api && std::strlen(d->roadName) >= static_cast<size_t>(kRoadNameMin)) {
    WCHAR wide[kEditChars + 1] = {};
    Dlg_ToWide(d->roadName, -1, wide, kEditChars + 1);
    MsgDlg_OpenImeState();
    g_dlg.api->Api_KeywordSearch(map, nullptr, OnPiece, &Host()->searchWord, wide, 0);
    // The houses are read after the search has filled the list of pieces, one enumeration for
    // each.
    for (int32_t i = 0; i < d->roadCount; ++i) {
      const kit::ObjId id = static_cast<kit::ObjId>(d->roads[i]);
      g_dlg.api->Api_EnumIndexRecords(map, &id, OnHouse, d);
    }
    MsgDlg_CloseImeState();
  }
  // Has to be set before the filter, which returns at once while the state is above 0.
  d->loadState = 0;
  HouseNo_Filter(d);
  return 1;
}

void HouseNo_Filter(HouseNoDialog* d) {
  if (d->loadState > 0) return;
  d->loadState = 2;
  ListDialog_ClearRows(d);
  char typed[kEditTextChars] = {};
  EditCtl_GetTextAnsi(d->edit, typed, sizeof typed);
  char key[kit::kCodePageKey] = {};
  Text_Normalize(typed, key);
  d->typed = HouseNo_ParseTyped(key);
  // Static because of its size and overwritten by each call; the rows are copied into g_dlg.rows
  // below.
  static HouseRow rows[kRowsHeld];
  const int32_t n = HouseNo_FilterRows(d->records, d->recordCount, d->roads, d->roadCount, d->typed, rows, kRowsHeld);
  for (int32_t i = 0; i < n; ++i) {
    ResultRow& r = g_dlg.rows[i];
    ResultRows_SetPlain(&r, rows[i].text, sizeof rows[i].text, -1, rows[i].x, rows[i].y);
    // Rows past kResultRowsKept are written to the table but neither shown nor counted.
    if (i < kResultRowsKept) {
      if (g_dlg.api) g_dlg.api->ListCtl_Add(&d->list.list, r.text);
      ++d->rowCount;
    }
  }
  ListDialog_SelectFirst(d);
  d->loadState = 0;
  InvalidateRect(d->window, nullptr, FALSE);
}

void HouseNo_Ok(HouseNoDialog* d) {
  PageButton_Press(&d->ok, d->form);
  WaitIdle(d);
  // The first OK just moves from the edit to the list; the next one takes the selected row.
  if (EditFocused(d)) {
    FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  if (sel < 0 || sel >= d->rowCount) return;
  Place_CentreOn(g_dlg.rows[sel], kZoomEntryHouse);
  // The list's line is preferred to the row's text, which serves when the control returns none.
  const char* line = g_dlg.api->ListCtl_GetItem(&d->list.list, sel);
  char name[kit::kListItemSize];
  Place_SplitLine(line ? line : g_dlg.rows[sel].text, name, sizeof name, true);
  Place_ShowOnMap(name);
  char recent[kRecentNameBytes + 1] = {};
  // The name is cut to 27 bytes so that ", " still fits in the 29. A 9-byte name leaves 18 bytes
  // for the road's name.
  Dlg_CopyText(recent, kSelectionNameBytes + 1, name, sizeof name);
  Dlg_AppendText(recent, sizeof recent, ", ", 2);
  Dlg_AppendText(recent, sizeof recent, d->roadName, sizeof d->roadName);
  Place_KeepRecent(recent);
  Place_Redraw();
  MsgDlg_Accept();
}

void HouseNo_Cancel(HouseNoDialog* d) {
  WaitIdle(d);
  PageButton_Press(&d->cancel, d->form);
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Close();
}

int32_t HouseNo_Repaint(int32_t) {
  HouseNoDialog* d = Self();
  if (!d) return 0;
  // Area names are completed just while nothing is being loaded or filtered, since both rebuild
  // the rows.
  if (d->loadState <= 0) Dlg_CompleteVisibleAreas(&d->list.list, g_dlg.rows, d->rowCount, &d->areaCursor);
  return ListDialog_Paint(d, &d->toggle);
}
