/*
 * Runs three list dialogs on one IndexDialog type, with IndexKind selecting what differs. Make
 * builds and registers the object, a create function fills the list, and Finish gives it focus and
 * paints it; OnMessageOf then serves the messages of all three and sends a confirmed row to
 * AddressOk, NearOk or NearbyOk. The two index dialogs open another dialog by code. The nearby
 * query collects points through NearbyQuery_OnResult into the shared g_dlg.rows, nearest first,
 * and writes the list lines from there, so list line i must stay row i.
 */
#include "dialogs/kinds/nearby.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/kinds/road_kind.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/list_rules.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/zeroed.h"

namespace {

constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
// Point classes are numbered from 300, and one search looks at 50 of them: 300 to 349.
constexpr int32_t kPointFirst = 300, kClassesPerKind = 50;
constexpr int32_t kEditTypedMax = 30;
constexpr char kSelectMap[] = "SELECT MAP";
constexpr char kFavourites[] = "FAVOURITES";
constexpr char kFavouritesTel[] = "FAVOURITES TEL";
constexpr char kNearLayout[] = "RoavelQueryNear";

enum class IndexKind { kAddress, kNear, kNearby };

DlgKindId KindId(IndexKind k) {
  return k == IndexKind::kAddress ? kKindAddressIndex : k == IndexKind::kNear ? kKindNearbyIndex : kKindNearbyPoi;
}
// The paint and search callbacks get no dialog pointer they can use, so they find their object
// here; it is null until Make has registered it.
IndexDialog* Self(IndexKind k) { return static_cast<IndexDialog*>(g_dlg.objects[KindId(k)]); }
int32_t Selection(IndexDialog* d) { return g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1; }
// Gives the catalog's pointer to the map, not the map itself, and only when what it points to is
// set too; otherwise null.
MapHandle CurrentMap() {
  const MapCatalog* c = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  return c && c->currentMap && *c->currentMap ? c->currentMap : nullptr;
}

void Count(IndexDialog* d) { CommonSkin_UpdateCount(0, Selection(d), d->rowCount); }

int32_t Repaint(IndexDialog* d) {
  if (!d) return 0;
  return ListDialog_Paint(d);
}
int32_t RepaintAddress(int32_t) { return Repaint(Self(IndexKind::kAddress)); }
int32_t RepaintNear(int32_t) { return Repaint(Self(IndexKind::kNear)); }
int32_t RepaintNearby(int32_t) { return Repaint(Self(IndexKind::kNearby)); }

// Shared first half of the three create functions. A null return leaves nothing registered and
// nothing allocated here; on success the list is empty and the caller must still fill it and call
// Finish.
IndexDialog* Make(MsgDlgHandle* handle, int32_t code, const char* layout, const char* listName,
                  int32_t returnValue, IndexKind kind) {
  auto* d = kit::Zeroed<IndexDialog>();
  if (!d) return nullptr;
  // Indexed by the IndexKind value, so the order must follow the enum: address, near, nearby.
  static const DlgRepaintFn repaints[] = {RepaintAddress, RepaintNear, RepaintNearby};
  d->form = DlgForm_Create(handle, repaints[static_cast<int>(kind)]);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // Registered before the create function returns, because NearbyQuery_OnResult looks the dialog
  // up here while the dialog is still being created.
  g_dlg.objects[KindId(kind)] = d;
  d->code = code;
  d->returnValue = returnValue;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->edit = m->edits[0];
  // If a nearby category's own layout loads with 0, whatever that attempt left is released and the
  // common nearby layout is loaded into the same fields. The other two kinds keep the result of
  // the first load.
  if (Layout_LoadBtnT(layout, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                      Layout_OnDialogKey) == 0 &&
      kind == IndexKind::kNearby) {
    Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
    Layout_LoadBtnT(kNearLayout, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                    Layout_OnDialogKey);
  }
  Layout_LoadLstT(&d->list, listName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  ListDialog_ClearRows(d);
  return d;
}

void Finish(IndexDialog* d) {
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  DlgForm_SetFocus(d->form, d->window, &d->list);
  Count(d);
  Repaint(d);
}

// Adds the table's names after the rows already counted, so it relies on Make having cleared the
// list. Rows past kRowsHeld are left out.
void FillTable(IndexDialog* d, const TextTable& table, bool mapName) {
  for (int32_t i = 0; i < table.count && i < kRowsHeld; ++i) {
    char line[kit::kListItemSize];
    Dlg_CopyText(line, sizeof line, table.rows[i].name, kTextTableField);
    // With mapName set, the select-map row also shows the current map's caption behind its own
    // name; with no current map or base record the name stands alone.
    if (mapName && std::strcmp(table.rows[i].value, kSelectMap) == 0 && g_dlg.api && CurrentMap())
      if (const GisBase* base = g_dlg.api->Map_GetBaseRecord(CurrentMap()))
        Dlg_AppendText(line, sizeof line, base->texts.caption, sizeof base->texts.caption);
    if (g_dlg.api) g_dlg.api->ListCtl_Add(&d->list.list, line);
    ++d->rowCount;
  }
}

void* CreateAddress(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  IndexDialog* d = Make(h, code, layout, layout, back, IndexKind::kAddress);
  if (!d) return nullptr;
  FillTable(d, g_dlg.txIndex, true);
  // Selects the row that AddressOk stored when it was last confirmed, so the index reopens on the
  // previous choice.
  if (g_dlg.api && d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, g_dlg.module->skin.nameCategory);
  Finish(d);
  return d;
}

void* CreateNear(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  IndexDialog* d = Make(h, code, layout, layout, back, IndexKind::kNear);
  if (!d) return nullptr;
  FillTable(d, g_dlg.txNearIndex, false);
  ListDialog_SelectFirst(d);
  Finish(d);
  return d;
}

void* CreateNearby(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  IndexDialog* d = Make(h, code, layout, kNearLayout, back, IndexKind::kNearby);
  if (!d) return nullptr;
  // Painted once while still empty, because the search below runs to its end before this function
  // returns.
  Repaint(d);
  NearbyQuery_Search(d);
  Finish(d);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<IndexDialog*>(object);
  // The edits released here belong to the form, so the form must be freed after this call and the
  // dialog itself last.
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  DlgForm_Free(d->form);
  std::free(d);
}

void AddressOk(IndexDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t n = Selection(d);
  if (n < 0 || n >= g_dlg.txIndex.count) return;
  // Stored before the next dialog opens; CreateAddress reads it back to restore the selection.
  g_dlg.module->skin.nameCategory = n;
  const char* value = g_dlg.txIndex.rows[n].value;
  // The row's value, not its position, decides on select map and favourites; for any other value
  // the row number itself selects the name query.
  const int32_t code = std::strcmp(value, kSelectMap) == 0 ? MSGDLG_SELECT_MAP
                       : std::strcmp(value, kFavourites) == 0 || std::strcmp(value, kFavouritesTel) == 0
                           ? MSGDLG_FAVOURITES_TAB
                           : MsgDlg_NameQueryCode(n);
  MsgDlg_OpenByCode(g_dlg.handle, MSGDLG_ADDRESS_INDEX, code);
}

void NearOk(IndexDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t n = Selection(d);
  // With no row selected, or a row that has no code, nothing opens and the index stays up.
  const int32_t code = NearIndex_CodeOf(n);
  if (n < 0 || d->code != MSGDLG_NEARBY_INDEX || code < 0) return;
  MsgDlg_OpenByCode(g_dlg.handle, MSGDLG_NEARBY_INDEX, code);
}

void NearbyOk(IndexDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
  if (sel < 0 || sel >= d->rowCount || !g_dlg.shared) return;
  const ResultRow row = g_dlg.rows[sel];
  Place_CentreOn(row, -1);
  const char* line = g_dlg.api->ListCtl_GetItem(&d->list.list, sel);
  // The line's distance is no part of the place's name: the cursor, and a
  // favourite kept from it, carry the name alone.
  const char* gap = line ? std::strstr(line, "  ") : nullptr;
  // For a line like "1.2 km  Museum" the gap is the first double space and the name starts two
  // characters on, at "Museum". A line without a double space is taken whole.
  const char* name = gap ? gap + 2 : line;
  Place_ShowOnMap(name);
  if (name) Dlg_CopyText(reinterpret_cast<char*>(g_dlg.shared->display->selection), kit::kListItemSize, name, kit::kListItemSize);
  Place_Redraw();
  MsgDlg_Accept();
}

// Returns 0 for a message that was dealt with here and 1 for one left to the caller. The form sees
// keys before the switch does, so a key it takes never reaches the OK and Cancel handling.
int32_t OnMessageOf(IndexDialog* d, IndexKind kind, const MSG* m) {
  if (m->message == WM_PAINT && m->hwnd == d->window) {
    Repaint(d);
    return 0;
  }
  if (DlgForm_OnKey(d->form, m) == 0) return 0;
  auto ok = [&] {
    if (kind == IndexKind::kAddress) AddressOk(d);
    else if (kind == IndexKind::kNear) NearOk(d);
    else NearbyOk(d);
  };
  auto cancel = [&] {
    PageButton_Press(&d->cancel, d->form);
    MsgDlg_Close();
  };
  switch (m->message) {
    case WM_KEYDOWN: {
      const int32_t key = static_cast<int32_t>(m->wParam);
      // A negative key on a button means it has no shortcut, so it is tested before the
      // comparison.
      if (key == VK_RETURN || (d->ok.button.key >= 0 && key == d->ok.button.key)) ok();
      else if (key == VK_ESCAPE || (d->cancel.button.key >= 0 && key == d->cancel.button.key)) cancel();
      else {
        DlgForm_OnListKey(d->form, nullptr, &d->list, m);
        Count(d);
        InvalidateRect(d->window, nullptr, FALSE);
      }
      return 0;
    }
    case WM_CHAR: {
      if (kind != IndexKind::kNearby) return 1;
      if (m->wParam == VK_RETURN) ok();
      else if (m->wParam == VK_ESCAPE) cancel();
      else {
        char text[kEditTextChars];
        // Compares what the edit holds before this character: at 30 the character still passes
        // (1), from 31 on it is swallowed (0).
        return EditCtl_GetTextAnsi(d->edit, text, sizeof text) <= kEditTypedMax ? 1 : 0;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (m->hwnd != d->window) return 1;
      if (const int32_t button = DlgForm_OkOrCancel(&d->ok, &d->cancel, m); button != 0) {
        if (button == 1) ok();
        else cancel();
        return 0;
      }
      const int32_t hit = DlgForm_ListTap(d->form, d->window, &d->list, m);
      if (hit == 0) return 1;
      Count(d);
      // A double click confirms only on tap result 3, and never in the nearby index, where it just
      // selects and repaints like a single click.
      if (m->message == WM_LBUTTONDBLCLK && hit == 3 && kind != IndexKind::kNear) ok();
      else InvalidateRect(d->window, nullptr, FALSE);
      return 0;
    }
  }
  return 1;
}

int32_t OnAddress(void* o, const MSG* m) { return OnMessageOf(static_cast<IndexDialog*>(o), IndexKind::kAddress, m); }
int32_t OnNear(void* o, const MSG* m) { return OnMessageOf(static_cast<IndexDialog*>(o), IndexKind::kNear, m); }
int32_t OnNearby(void* o, const MSG* m) { return OnMessageOf(static_cast<IndexDialog*>(o), IndexKind::kNearby, m); }
DlgForm* FormOf(void* object) { return static_cast<IndexDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<IndexDialog*>(object)->list; }

}  // namespace

const DlgKindOps kAddrIndexOps = {CreateAddress, Destroy, OnAddress, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kNearIndexOps = {CreateNear, Destroy, OnNear, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kNearbyQueryOps = {CreateNearby, Destroy, OnNearby, nullptr, FormOf, ListOf, nullptr};

// Inserts one found point so that g_dlg.rows stays sorted by rising distance across all the
// classes searched. Unnamed points are skipped, and every path returns 1 whether or not the point
// was kept.
int32_t NearbyQuery_OnResult(void*, const uint8_t*, const kit::ObjId* id, const char* name, float x, float y) {
  IndexDialog* d = Self(IndexKind::kNearby);
  if (!d || !name || !name[0]) return 1;
  const float distance = ResultRows_DistanceKm(x, y);
  int32_t at = d->rowCount;
  // Only a point nearer than the last row needs a place looked up; others go to the end while
  // there is room. Equal distances keep their order of arrival: with 0.5, 1.2 and 3.0 held,
  // another 1.2 goes to slot 2 and 3.0 moves to slot 3.
  if (d->rowCount > 0 && distance < g_dlg.rows[d->rowCount - 1].distance) {
    at = 0;
    while (at < d->rowCount && g_dlg.rows[at].distance <= distance) ++at;
  } else if (d->rowCount >= kRowsHeld) {
    return 1;  // no nearer than the farthest of a full list
  }
  // In a full list the last row is left out of the move, so the farthest point drops off and the
  // move ends inside the kRowsHeld rows.
  const int32_t kept = d->rowCount < kRowsHeld ? d->rowCount : kRowsHeld - 1;
  if (kept > at) std::memmove(&g_dlg.rows[at + 1], &g_dlg.rows[at], static_cast<size_t>(kept - at) * sizeof(ResultRow));
  ResultRows_SetPlain(&g_dlg.rows[at], name, kResultRowTextMax, id ? static_cast<int32_t>(*id) : -1, x, y);
  g_dlg.rows[at].distance = distance;
  if (d->rowCount < kRowsHeld) ++d->rowCount;
  return 1;
}

// Fills the dialog from the category its code stands for. Returns 0 when the code has no table row
// or the map, the view or the api is absent, and 1 after a search, even one that found nothing.
int32_t NearbyQuery_Search(IndexDialog* d) {
  g_dlg.search.pinyinKey[0] = '\0';
  g_dlg.search.crossPinyinKey[0] = '\0';
  // The code is the first nearby code plus the table row, so with codes starting at 7, code 9
  // reads row 2.
  const int32_t n = d->code - MSGDLG_NEARBY_FIRST;
  if (d->code < MSGDLG_NEARBY_FIRST || n >= g_dlg.txNearIndex.count) return 0;
  ListDialog_ClearRows(d);
  const char* filter = g_dlg.txNearIndex.rows[n].value;
  MapHandle map = CurrentMap();
  const NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  if (!map || !g_dlg.api || !view) return 0;
  MsgDlg_ShowWait();
  for (int32_t i = 0; i < kClassesPerKind; ++i) {
    // The class name is read to at most 12 characters, as it may fill them without a terminator.
    // Without a main view it stays empty.
    const char* entry = view->mainView ? g_dlg.api->Api_ClassStyle(view->mainView, kPointFirst + i) : nullptr;
    const std::string className = entry ? std::string(entry, strnlen(entry, 12)) : std::string();
    // An empty filter takes all 50 classes; otherwise a class whose name the filter refuses is not
    // searched.
    if (filter[0] && !RoadQuery_FilterTakes(filter, className.c_str(), false)) continue;
    g_dlg.api->Api_KeywordSearch(map, nullptr, NearbyQuery_OnResult, &g_dlg.handle->host->searchWord, u"%",
                                 kPointFirst + i);
  }
  // Cut only after the last class, since a later class can still bring nearer points, and before
  // the lines are added, so that list and rows end up equally long.
  if (d->rowCount > kResultRowsKept) d->rowCount = kResultRowsKept;
  for (int32_t i = 0; i < d->rowCount; ++i) {
    char line[kit::kListItemSize];
    // The distance goes in front of the name; NearbyOk relies on this order when it takes the name
    // back out of the line.
    Nearby_DistanceText(g_dlg.rows[i].distance, line, sizeof line);
    Dlg_AppendText(line, sizeof line, g_dlg.rows[i].text, sizeof g_dlg.rows[i].text);
    g_dlg.api->ListCtl_Add(&d->list.list, line);
  }
  ListDialog_SelectFirst(d);
  InvalidateRect(d->window, nullptr, FALSE);
  return 1;
}
